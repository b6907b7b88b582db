#ifndef QOR_DATAFILE_LOADER_ARGUMENT_H
#define QOR_DATAFILE_LOADER_ARGUMENT_H

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>
#include "core/lexical_cast.h"
#include "datafile/argument_list.h"
#include "datafile/argument_store.h"
#include "datafile/exceptions.h"
#include "datafile/symbol.h"
#include "datafile/value.h"

namespace Qor {
namespace DataFile {

/**
How a loader parameter of type T is declared and converted.  signature() gives its letters;
read() converts the argument at an index of a statement's arguments or of an argument store.
Only the types below can be parameters.
*/
template<typename T, typename = void>
struct LoaderArgument;

template<typename T>
struct LoaderArgument<T, std::enable_if_t<std::is_floating_point_v<T>>>
{
	static std::string signature() { return "f"; }

	static T read(const ArgumentList& args, unsigned i)
	{
		const Value& v = args[i];
		if(v.sig=='i')
			return static_cast<T>(v.value.value<std::int64_t>());
		return static_cast<T>(v.value.value<double>());
	}

	static T read(const ArgumentStore& store, unsigned i)
	{
		if(store.get_letter(i)=='i')
			return static_cast<T>(store.get<std::int64_t>(i));
		return static_cast<T>(store.get<double>(i));
	}
};

/// Integers are refused outside the parameter's range rather than wrapped into it.
template<typename T>
struct LoaderArgument<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
{
	static std::string signature() { return "i"; }

	static T read(const ArgumentList& args, unsigned i)
	{
		return narrow(args[i].value.value<std::int64_t>());
	}

	static T read(const ArgumentStore& store, unsigned i)
	{
		return narrow(store.get<std::int64_t>(i));
	}

private:
	using Limits = std::numeric_limits<T>;

	static T narrow(std::int64_t value)
	{
		bool fits = true;
		// The comparisons that always hold for a 64-bit T are left out.
		if constexpr(std::is_signed_v<T> && sizeof(T)<sizeof(std::int64_t))
			fits = (value>=Limits::min() && value<=Limits::max());
		else if constexpr(std::is_unsigned_v<T>)
		{
			fits = (value>=0);
			if constexpr(sizeof(T)<sizeof(std::int64_t))
				fits = fits && value<=static_cast<std::int64_t>(Limits::max());
		}
		if(!fits)
			throw argument_out_of_range(value, static_cast<std::int64_t>(Limits::min()), static_cast<std::uint64_t>(Limits::max()));
		return static_cast<T>(value);
	}
};

template<>
struct LoaderArgument<bool>
{
	static std::string signature() { return "b"; }
	static bool read(const ArgumentList& args, unsigned i) { return args[i].value.value<bool>(); }
	static bool read(const ArgumentStore& store, unsigned i) { return store.get<bool>(i); }
};

template<>
struct LoaderArgument<std::string>
{
	static std::string signature() { return "s"; }
	static const std::string& read(const ArgumentList& args, unsigned i) { return args[i].value.value<std::string>(); }
	static std::string read(const ArgumentStore& store, unsigned i) { return store.get<std::string>(i); }
};

template<>
struct LoaderArgument<Symbol>
{
	static std::string signature() { return "e"; }
	static const Symbol& read(const ArgumentList& args, unsigned i) { return args[i].value.value<Symbol>(); }
	static Symbol read(const ArgumentStore& store, unsigned i) { return Symbol(store.get<std::string>(i)); }
};

/// Enumerations are written as identifiers and converted by their text conversion.
template<typename T>
struct LoaderArgument<T, std::enable_if_t<std::is_enum_v<T>>>
{
	static std::string signature() { return "e"; }

	static T read(const ArgumentList& args, unsigned i)
	{
		return lexical_cast<T>(args[i].value.value<Symbol>().name);
	}

	static T read(const ArgumentStore& store, unsigned i)
	{
		return lexical_cast<T>(store.get<std::string>(i));
	}
};

/// A collection item, written as its name; looked up by the value-storing actions.
template<typename T>
struct LoaderArgument<T*>
{
	static std::string signature() { return "s"; }
};

/// Any number of arguments of one type, from index i to the end.
template<typename T>
struct LoaderArgument<std::vector<T>>
{
	static std::string signature() { return LoaderArgument<T>::signature()+'*'; }

	static std::vector<T> read(const ArgumentList& args, unsigned i)
	{
		std::vector<T> result;
		result.reserve(args.size()-i);
		for(; i<args.size(); ++i)
			result.push_back(LoaderArgument<T>::read(args, i));
		return result;
	}

	static std::vector<T> read(const ArgumentStore& store, unsigned i)
	{
		unsigned n = store.get_info().key.signature.size();
		std::vector<T> result;
		result.reserve(n-i);
		for(; i<n; ++i)
			result.push_back(LoaderArgument<T>::read(store, i));
		return result;
	}
};

template<typename T>
using LoaderArgumentOf = LoaderArgument<std::remove_cv_t<std::remove_reference_t<T>>>;

} // namespace DataFile
} // namespace Qor

#endif
