#ifndef QOR_DATAFILE_SHARED_STRING_H
#define QOR_DATAFILE_SHARED_STRING_H

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Qor {
namespace DataFile {

/**
An immutable string that is cheap to copy: short texts live inside the object, longer ones in a
counted block that copies share.  Keywords and source names are copied into every statement; this
way none of them costs an allocation, and a long one costs a single allocation for all its copies.
*/
class SharedString
{
private:
	struct Block;

	/// Longest text kept inside, leaving room for its terminating zero and the tag.
	static constexpr std::size_t LOCAL_MAX = 14;
	static constexpr unsigned char SHARED = 0xFF;

	/* A local text from the first byte, or a shared one's block pointer; the last byte is the tag,
	the length of a local text or SHARED.  Two words keep a statement at 128 bytes. */
	alignas(void*) char local[LOCAL_MAX+2];

public:
	SharedString() { local[0] = 0; set_tag(0); }
	explicit SharedString(std::string_view text) { assign(text); }
	explicit SharedString(const char* text): SharedString(std::string_view(text)) { }
	explicit SharedString(const std::string& text): SharedString(std::string_view(text)) { }
	SharedString(const SharedString& other) noexcept { copy_from(other); }
	SharedString(SharedString&& other) noexcept { take(other); }
	~SharedString() { if(tag()==SHARED) drop(); }

	SharedString& operator=(const SharedString& other) noexcept
	{
		if(&other!=this)
		{
			release();
			copy_from(other);
		}
		return *this;
	}

	SharedString& operator=(SharedString&& other) noexcept
	{
		if(&other!=this)
		{
			release();
			take(other);
		}
		return *this;
	}
	SharedString& operator=(std::string_view text)
	{
		// A short text over a short one is copied in place, even from this one's own bytes.
		if(tag()==SHARED || text.size()>LOCAL_MAX)
			return assign_shared(text);
		std::memmove(local, text.data(), text.size());
		local[text.size()] = 0;
		set_tag(text.size());
		return *this;
	}
	SharedString& operator=(const char* text) { return *this = std::string_view(text); }
	SharedString& operator=(const std::string& text) { return *this = std::string_view(text); }

	const char* data() const { return (tag()==SHARED ? shared_data() : local); }
	const char* c_str() const { return data(); }
	std::size_t size() const { return (tag()==SHARED ? shared_size() : tag()); }
	bool empty() const { return !tag(); }

	std::string_view view() const { return std::string_view(data(), size()); }
	std::string str() const { return std::string(data(), size()); }
	operator std::string() const { return str(); }

	friend bool operator==(const SharedString& a, const SharedString& b) { return a.view()==b.view(); }
	friend bool operator==(const SharedString& a, std::string_view b) { return a.view()==b; }
	friend bool operator==(std::string_view a, const SharedString& b) { return a==b.view(); }
	friend bool operator!=(const SharedString& a, const SharedString& b) { return !(a==b); }
	friend bool operator!=(const SharedString& a, std::string_view b) { return !(a==b); }
	friend bool operator!=(std::string_view a, const SharedString& b) { return !(a==b); }

	friend std::string operator+(const SharedString& a, std::string_view b) { return a.str().append(b); }
	friend std::string operator+(const SharedString& a, char b) { return a.str()+b; }
	friend std::string operator+(const std::string& a, const SharedString& b) { return a+b.str(); }
	friend std::string operator+(std::string&& a, const SharedString& b) { return std::move(a.append(b.data(), b.size())); }
	friend std::string operator+(const char* a, const SharedString& b) { return a+b.str(); }
	friend std::string operator+(char a, const SharedString& b) { return a+b.str(); }

private:
	void assign(std::string_view text);
	SharedString& assign_shared(std::string_view text);

	unsigned char tag() const { return static_cast<unsigned char>(local[LOCAL_MAX+1]); }
	void set_tag(std::size_t t) { local[LOCAL_MAX+1] = static_cast<char>(t); }

	Block* block() const
	{
		Block* b;
		std::memcpy(&b, local, sizeof(b));
		return b;
	}

	void set_block(Block* b)
	{
		std::memcpy(local, &b, sizeof(b));
		set_tag(SHARED);
	}

	void copy_from(const SharedString& other) noexcept
	{
		std::memcpy(local, other.local, sizeof(local));
		if(tag()==SHARED)
			retain();
	}

	void take(SharedString& other) noexcept
	{
		std::memcpy(local, other.local, sizeof(local));
		other.local[0] = 0;
		other.set_tag(0);
	}

	void release() noexcept
	{
		if(tag()==SHARED)
			drop();
		local[0] = 0;
		set_tag(0);
	}

	const char* shared_data() const;
	std::size_t shared_size() const;
	void retain() noexcept;
	void drop() noexcept;
};

std::ostream& operator<<(std::ostream& out, const SharedString& text);

} // namespace DataFile
} // namespace Qor

#endif
