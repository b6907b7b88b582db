#ifndef QOR_CORE_FORMAT_H
#define QOR_CORE_FORMAT_H

#include <iosfwd>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

// The float algorithms count on the x87 extended type.
static_assert(std::numeric_limits<long double>::digits==64, "long double must have a 64-bit significand");

namespace Qor {

/// A bad format text or a wrong number of values: an error in the program, not in data.
class format_error: public std::logic_error
{
public:
	explicit format_error(const std::string& what): std::logic_error(what) { }
};

/// A failed conversion between a value and its text.
class lexical_error: public std::runtime_error
{
public:
	explicit lexical_error(const std::string& what): std::runtime_error(what) { }
};

/// A value whose type does not fit the conversion letter.
class format_mismatch: public lexical_error
{
public:
	explicit format_mismatch(const std::string& what): lexical_error(what) { }
};

/// One parsed conversion specification, such as %-8.3f.
struct FormatSpec
{
	enum FloatMode
	{
		FIXED = 0,
		GENERAL = 1,
		SCIENTIFIC = 2
	};

	enum Align
	{
		LEFT = 0,
		RIGHT = 1
	};

	enum Kind
	{
		NUMERIC = 0,
		CHARACTER = 1,
		STRING = 2
	};

	int width = 0;
	int precision = 6;
	bool showpos = false;
	int fill = ' ';
	int base = 10;
	bool showbase = false;
	FloatMode floatmode = GENERAL;
	bool showpoint = false;
	Align align = RIGHT;
	bool uppercase = false;
	Kind kind = STRING;

	FormatSpec() = default;

	/// Parses a conversion text such as "-8.3f" (a leading '%' is skipped); a width or precision
	/// above 4096 is refused with format_error, like any other malformed conversion.
	void parse(const char* conversion);

	/// Configures a standard stream so that its inserters follow this spec.
	void apply(std::ostream& out) const;
};

/// A spec together with one converted text; where values and texts meet in both directions.
class ConversionBuffer
{
private:
	FormatSpec spec;
	bool filled = false;
	std::string text;

public:
	/// A buffer for writing: empty and unfilled.
	explicit ConversionBuffer(const FormatSpec& spec);

	/// A buffer for reading: holds the input text.
	ConversionBuffer(std::string input, const FormatSpec& spec);

	const FormatSpec& get_spec() const { return spec; }

	/// Stores a converted text, filled to the spec's width.
	void set_result(const std::string& result);
	void set_result(std::string&& result);

	/// The stored text; lexical_error "conversion not performed" when nothing was stored.
	const std::string& get() const;
};

/// State of one formatting run over a format text.
class FormatBuilder
{
private:
	std::string fmt;
	std::string::size_type pos = 0;
	std::string out;

public:
	explicit FormatBuilder(const std::string& format_text);

	/// Copies literal text up to the next conversion.
	void advance();

	/// Cuts and parses the next conversion.
	FormatSpec next_spec();

	/// The output; "Too few arguments for format" while a conversion is still waiting.
	const std::string& result() const;

	/// Appends the text of one converted value and moves to the next conversion.
	void append(const std::string& converted) { out += converted; advance(); }
};

void operator<<(ConversionBuffer& buf, char value);
void operator<<(ConversionBuffer& buf, signed char value);
void operator<<(ConversionBuffer& buf, short value);
void operator<<(ConversionBuffer& buf, int value);
void operator<<(ConversionBuffer& buf, long value);
void operator<<(ConversionBuffer& buf, long long value);
void operator<<(ConversionBuffer& buf, unsigned char value);
void operator<<(ConversionBuffer& buf, unsigned short value);
void operator<<(ConversionBuffer& buf, unsigned int value);
void operator<<(ConversionBuffer& buf, unsigned long value);
void operator<<(ConversionBuffer& buf, unsigned long long value);
void operator<<(ConversionBuffer& buf, bool value);
void operator<<(ConversionBuffer& buf, float value);
void operator<<(ConversionBuffer& buf, double value);
void operator<<(ConversionBuffer& buf, long double value);
void operator<<(ConversionBuffer& buf, const std::string& value);
void operator<<(ConversionBuffer& buf, const char* value);

namespace Internal {

template<typename T, typename = void>
struct HasOstreamInserter: std::false_type { };

template<typename T>
struct HasOstreamInserter<T, std::void_t<decltype(std::declval<std::ostream&>()<<std::declval<const T&>())>>:
	std::true_type { };

template<typename T>
constexpr bool uses_stream_inserter = HasOstreamInserter<T>::value && !std::is_arithmetic_v<T> &&
	!std::is_enum_v<T> && !std::is_pointer_v<T> && !std::is_array_v<T> && !std::is_convertible_v<T, std::string>;

} // namespace Internal

/// Types with only a standard stream inserter are printed through it, under the buffer's spec.
template<typename T>
std::enable_if_t<Internal::uses_stream_inserter<T>> operator<<(ConversionBuffer& buf, const T& value)
{
	std::ostringstream ss;
	buf.get_spec().apply(ss);
	ss<<value;
	buf.set_result(ss.str());
}

/// Integer text under a spec; also the algorithm behind every integer overload.
std::string int_to_str(unsigned long long magnitude, bool negative, const FormatSpec& spec);

/// printf-style formatting of any number of values; see FormatSpec for the conversions.
template<typename... Args>
std::string format(const std::string& format_text, const Args&... args)
{
	FormatBuilder builder(format_text);
	[[maybe_unused]] auto convert = [&builder](const auto& value) {
		ConversionBuffer buf(builder.next_spec());
		buf<<value;
		builder.append(buf.get());
	};
	(convert(args), ...);
	return builder.result();
}

} // namespace Qor

#endif
