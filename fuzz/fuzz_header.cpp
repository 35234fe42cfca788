// Fuzzes the download header decoding and the listing the update run makes.
#include <cstdint>
#include <cstdlib>

#include "update/download_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  update::DownloadHeader header;
  const update::HeaderStatus status = update::DecodeDownloadHeader(data, size, &header);
  if (status != update::HeaderStatus::kOk) {
    if (*update::HeaderRejectionText(status) == '\0') std::abort();
    return 0;
  }
  const auto lines = update::ListDownloadHeader(header);
  if (lines.size() != 5) std::abort();
  // The header block carries the 15 bytes back unchanged.
  const update::HeaderBlock block = update::EncodeHeaderBlock(header);
  for (int i = 0; i < update::DOWNLOAD_HEADER_SIZE; ++i)
    if (block[i] != data[i]) std::abort();
  return 0;
}
