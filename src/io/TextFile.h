// A text file opened for reading, as the source of a LineReader. Opening is
// the one file operation whose failure the caller handles itself (a page
// that cannot be opened); a failed read or close throws.
#pragma once

#include <string>

#include "platform/platform.h"
#include "rtl/Failure.h"
#include "rtl/LineReader.h"

namespace io {

class TextInput final : public rtl::ByteSource {
 public:
  // 0 or the failure code of the open.
  rtl::FailureCode Open(const std::string& path) { return file_.Open(path); }
  rtl::FailureCode Read(char* buffer, std::size_t size, std::size_t& got) override {
    return file_.Read(buffer, size, got);
  }
  // Closes the file; a failure throws.
  void Close() {
    if (rtl::FailureCode code = file_.Close()) rtl::RaiseInOutError(code);
  }

 private:
  platform::InputFile file_;
};

}  // namespace io
