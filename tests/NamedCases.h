// Tables of test cases: a case is a struct whose first member is its
// `name`, which stands for the case in the test's name and in a failure's
// message, in place of a dump of its bytes. A test file brings the printer
// in with "using named_cases::PrintTo;" in the namespace of its cases, and
// names the instances with CaseName().
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace named_cases {

template <typename Case>
concept NamedCase = requires(const Case& c) {
  std::string_view(c.name);
};

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The test-name generator of a table of named cases.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace named_cases
