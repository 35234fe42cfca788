// The picture tool without the preview's waits: 1,000 bitmaps of 240 x 128
// pixels with mixed content (flat areas, gradients, noise) become run files,
// one download image and its C header, on one thread.
//
// BM_Imggen: the whole run from the bitmap files (reading and decoding, run
// coding, run files written and deleted, image and header written and
// renamed). BM_ImggenDecoded: the same run from pictures decoded
// beforehand, the tool's own share. Both report pictures per second;
// goal: BM_Imggen >= 2,000 pictures per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/bitmaps.h"
#include "tests/support/files.h"
#include "tools/image_data.h"
#include "tools/qimage_reader.h"

namespace {

constexpr int kPictures = 1000;
constexpr int kWidth = 240;
constexpr int kHeight = 128;

struct Fixture {
  testsupport::TempDir dir{"zentro-imggen"};
  std::vector<std::string> paths;
  Fixture() {
    if (dir.path().empty()) return;
    for (int k = 0; k < kPictures; ++k) {
      const std::string path = dir / ("pic" + std::to_string(k) + ".bmp");
      if (!testsupport::WriteBytes(
              path,
              testsupport::MakeBitmap(kWidth, kHeight, testsupport::MixedPixels(kWidth, kHeight, k + 1))))
        return;
      paths.push_back(path);
    }
  }
};

Fixture& TheFixture() {
  static Fixture f;
  return f;
}

class Decoded : public imgtool::PictureReader {
 public:
  std::map<std::string, imgtool::Picture> pictures;
  bool Read(const std::string& path, imgtool::Picture* picture, std::string*) override {
    *picture = pictures.at(path);
    return true;
  }
};

void Run(benchmark::State& state, imgtool::PictureReader& reader) {
  Fixture& f = TheFixture();
  if (f.paths.size() != static_cast<std::size_t>(kPictures)) {
    state.SkipWithError("cannot write the bitmaps");
    return;
  }
  imgtool::ConvertOptions options;
  options.output = f.dir / "Image.hdr";
  imgtool::ConvertReporter quiet;
  for (auto _ : state) {
    const imgtool::ConvertResult r = imgtool::RunImageConversion(f.paths, options, reader, quiet);
    if (!r.ok) {
      state.SkipWithError(r.message.c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
  state.counters["pictures_per_s"] =
      benchmark::Counter(static_cast<double>(kPictures), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["image_bytes"] = static_cast<double>(std::filesystem::file_size(options.output));
}

void BM_Imggen(benchmark::State& state) {
  imgtool::QImagePictureReader reader;
  Run(state, reader);
}

void BM_ImggenDecoded(benchmark::State& state) {
  Decoded reader;
  imgtool::QImagePictureReader qimage;
  for (const std::string& path : TheFixture().paths) {
    std::string error;
    qimage.Read(path, &reader.pictures[path], &error);
  }
  Run(state, reader);
}

}  // namespace

BENCHMARK(BM_Imggen)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ImggenDecoded)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_MAIN();
