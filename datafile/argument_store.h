#ifndef QOR_DATAFILE_ARGUMENT_STORE_H
#define QOR_DATAFILE_ARGUMENT_STORE_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include "datafile/statement_info.h"

namespace Qor {
namespace DataFile {

/// The arguments of one statement in a flat buffer laid out by a StatementInfo, for direct loading.
class ArgumentStore
{
private:
	const StatementInfo& info;
	std::unique_ptr<char[]> store;

public:
	explicit ArgumentStore(const StatementInfo& info);
	ArgumentStore(const ArgumentStore& other);
	ArgumentStore& operator=(const ArgumentStore& other);
	~ArgumentStore();

	const StatementInfo& get_info() const { return info; }

	/// The signature letter of the argument at index.
	char get_letter(unsigned index) const { return info.key.signature[index]; }

	/// The argument at index as T: bool, std::int64_t, double or std::string, by its letter.
	template<typename T>
	T get(unsigned index) const
	{
		const char* ptr = store.get()+info.arg_offsets[index];
		if constexpr(std::is_same_v<T, std::string>)
			return *reinterpret_cast<const std::string*>(ptr);
		else
		{
			T value;
			std::memcpy(&value, ptr, sizeof(T));
			return value;
		}
	}

	/// Stores a bool, std::int64_t or double at index.
	template<typename T>
	void set(unsigned index, const T& value)
	{
		std::memcpy(store.get()+info.arg_offsets[index], &value, sizeof(T));
	}

	/// The string of an 's' or 'e' argument, for filling in place.
	std::string& get_string(unsigned index)
	{
		return *reinterpret_cast<std::string*>(store.get()+info.arg_offsets[index]);
	}

private:
	bool holds_string(unsigned index) const
	{
		char c = info.key.signature[index];
		return c=='s' || c=='e';
	}

	void construct_from(const ArgumentStore& other);
	void destroy_strings();
};

} // namespace DataFile
} // namespace Qor

#endif
