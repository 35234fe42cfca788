/*
 * Checks that a shared library is loaded and its functions bound once, on the first request, and
 * that a failed load gives its reason again on a second try. libm serves as the library that is
 * present.
 */
#include "platform/lazy_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::LazyLibrary;

double (*cosine)(double) = nullptr;
int resolved = 0;

bool ResolveCosine(LazyLibrary& library) {
  ++resolved;
  return library.Bind(&cosine, "cos");
}

bool ResolveMissing(LazyLibrary& library) {
  void (*fn)() = nullptr;
  return library.Bind(&fn, "zentro_no_such_function");
}

TEST(LazyLibraryTest, LoadsOnceAndResolves) {
  LazyLibrary library("libm.so.6", ResolveCosine);
  platform::Text why;
  ASSERT_TRUE(library.Load(&why)) << why.source;
  EXPECT_TRUE(library.Load(nullptr));
  // The second Load answered from the first result, without running the resolver again.
  EXPECT_EQ(resolved, 1);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(LazyLibraryTest, FailuresNameTheLibraryAndTheReason) {
  const struct {
    const char* soname;
    LazyLibrary::Resolver resolve;
    const char* reason;
  } cases[] = {
      {"libzentro-missing.so.0", ResolveMissing, "libzentro-missing.so.0"},  // the loader's: no such file
      {"libm.so.6", ResolveMissing, "zentro_no_such_function"},
  };
  for (const auto& c : cases) {
    LazyLibrary library(c.soname, c.resolve);
    for (int attempt = 0; attempt < 2; ++attempt) {  // the same answer again
      platform::Text why;
      EXPECT_FALSE(library.Load(&why));
      EXPECT_EQ(why.source.rfind(std::string("cannot load ") + c.soname + ": ", 0), 0u) << why.source;
      // The search starts after "cannot load " (12 characters) and the soname; otherwise the
      // prefix itself would satisfy the missing library's case.
      EXPECT_NE(why.source.find(c.reason, 12 + std::string(c.soname).size()), std::string::npos)
          << why.source;
    }
  }
}

}  // namespace
