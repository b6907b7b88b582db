#ifndef QOR_TESTS_CORE_STRINGCODEC_TEST_SUPPORT_H
#define QOR_TESTS_CORE_STRINGCODEC_TEST_SUPPORT_H

#include <string>
#include "core/stringcodec/codec.h"

namespace Qor {
namespace Test {

/// Bytes from hexadecimal pairs separated by blanks: "C3 A4".
std::string from_hex(const std::string& hex);
/// Bytes as upper-case hexadecimal pairs separated by blanks.
std::string to_hex(const std::string& bytes);

/// The message of the invalid_sequence that decoding the bytes throws, "" when it throws none.
std::string decode_error(StringCodec::Codec::Decoder& dec, const std::string& bytes);
/// The message of the invalid_character that encoding the text throws, "" when it throws none.
std::string encode_error(StringCodec::Codec::Encoder& enc, const StringCodec::ustring& text);

/** The code points of the decoded bytes in lower-case hexadecimal, blank-separated and ended by '.',
or "!" when the decoder throws; python_decode_lines prints the same for each line of hex bytes. */
std::string decode_summary(StringCodec::Codec::Decoder& dec, const std::string& bytes);
std::string python_decode_lines(const std::string& python_codec);

/// Runs a shell command with input on its standard input and returns its standard output;
/// std::runtime_error when the command fails.
std::string run_filter(const std::string& command, const std::string& input);

/// Runs a python3 program that reads standard input and writes standard output (both binary).
std::string run_python(const std::string& program, const std::string& input);

} // namespace Test
} // namespace Qor

#endif
