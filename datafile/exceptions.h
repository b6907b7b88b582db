#ifndef QOR_DATAFILE_EXCEPTIONS_H
#define QOR_DATAFILE_EXCEPTIONS_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Qor {
namespace DataFile {

/// A failure while loading a data file, with the source and line where it happened.
class data_error: public std::runtime_error
{
private:
	std::string source;
	unsigned line;

public:
	data_error(const std::string& source, unsigned line, const std::string& message);
	/// Wraps another exception as its type name and text.
	data_error(const std::string& source, unsigned line, const std::exception& cause);
	/// Chains a failure in another source below a "Referenced here" line.
	data_error(const std::string& source, unsigned line, const data_error& inner);

	const std::string& get_source() const { return source; }
	unsigned get_line() const { return line; }
};

/// A byte sequence that forms no token.
class parse_error: public std::runtime_error
{
public:
	explicit parse_error(const std::string& token);
};

/// A token where the grammar does not allow it.
class syntax_error: public std::runtime_error
{
public:
	explicit syntax_error(const std::string& token);
};

class bad_definition: public std::runtime_error
{
public:
	explicit bad_definition(const std::string& what): std::runtime_error(what) { }
};

class nesting_error: public std::logic_error
{
public:
	explicit nesting_error(const std::string& what): std::logic_error(what) { }
};

class unknown_keyword: public std::runtime_error
{
public:
	explicit unknown_keyword(const std::string& keyword);
};

class invalid_signature: public std::runtime_error
{
public:
	invalid_signature(const std::string& keyword, const std::string& signature);
};

/// An integer argument that the parameter's type cannot hold; the message gives the allowed range.
class argument_out_of_range: public std::runtime_error
{
public:
	argument_out_of_range(std::int64_t value, std::int64_t min, std::uint64_t max);
};

/// A loader needed a collection to look items up in and had none.
class no_collection: public std::runtime_error
{
public:
	explicit no_collection(const std::type_info& type);
};

} // namespace DataFile
} // namespace Qor

#endif
