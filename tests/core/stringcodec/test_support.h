#ifndef QOR_TESTS_CORE_STRINGCODEC_TEST_SUPPORT_H
#define QOR_TESTS_CORE_STRINGCODEC_TEST_SUPPORT_H

#include <string>

namespace Qor {
namespace Test {

/// Bytes from hexadecimal pairs separated by blanks: "C3 A4".
std::string from_hex(const std::string& hex);
/// Bytes as upper-case hexadecimal pairs separated by blanks.
std::string to_hex(const std::string& bytes);

/// Runs a shell command with input on its standard input and returns its standard output;
/// std::runtime_error when the command fails.
std::string run_filter(const std::string& command, const std::string& input);

/// Runs a python3 program that reads standard input and writes standard output (both binary).
std::string run_python(const std::string& program, const std::string& input);

} // namespace Test
} // namespace Qor

#endif
