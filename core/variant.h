#ifndef QOR_CORE_VARIANT_H
#define QOR_CORE_VARIANT_H

#include <cstddef>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include "core/exceptions.h"

namespace Qor {

/**
Holds one value of any copyable type together with the identity of that type.  Typed access
demands exactly the held type and never converts.  Small values that move without throwing live
inside the holder, others on the heap.
*/
class Variant
{
private:
	// Room for a std::string: data-file arguments are mostly short strings and numbers.
	static constexpr std::size_t INLINE_SIZE = sizeof(std::string);
	// Pointer alignment keeps a holder at 40 bytes; the rare over-aligned type goes to the heap.
	static constexpr std::size_t INLINE_ALIGN = alignof(void*);

	struct Ops
	{
		const std::type_info& (*type)();
		void (*copy)(const Variant& from, Variant& to);
		void (*move)(Variant& from, Variant& to) noexcept;
		void (*destroy)(Variant& self) noexcept;
		// Moved by copying the storage bytes (a heap pointer or a trivially copyable value).
		bool bytewise_move;
		// Nothing to destroy: many arguments are plain numbers, so skip the indirect call.
		bool trivial_destroy;
	};

	template<typename T>
	static constexpr bool stored_inline = sizeof(T)<=INLINE_SIZE && alignof(T)<=INLINE_ALIGN &&
		std::is_nothrow_move_constructible_v<T>;

	template<typename T, bool Inline = stored_inline<T>>
	struct Handler;

	template<typename T>
	struct Handler<T, true>
	{
		static T* get(const Variant& v) { return std::launder(reinterpret_cast<T*>(const_cast<unsigned char*>(v.storage.bytes))); }
		static const std::type_info& type() { return typeid(T); }
		static void copy(const Variant& from, Variant& to) { new(to.storage.bytes) T(*get(from)); }
		static void move(Variant& from, Variant& to) noexcept { new(to.storage.bytes) T(std::move(*get(from))); get(from)->~T(); }
		static void destroy(Variant& self) noexcept { get(self)->~T(); }
		static constexpr Ops ops = { &type, &copy, &move, &destroy,
			std::is_trivially_copyable_v<T>, std::is_trivially_destructible_v<T> };
	};

	template<typename T>
	struct Handler<T, false>
	{
		static T* get(const Variant& v) { return static_cast<T*>(v.storage.pointer); }
		static const std::type_info& type() { return typeid(T); }
		static void copy(const Variant& from, Variant& to) { to.storage.pointer = new T(*get(from)); }
		static void move(Variant& from, Variant& to) noexcept { to.storage.pointer = from.storage.pointer; from.storage.pointer = nullptr; }
		static void destroy(Variant& self) noexcept { delete get(self); }
		static constexpr Ops ops = { &type, &copy, &move, &destroy, true, false };
	};

	union Storage
	{
		alignas(INLINE_ALIGN) unsigned char bytes[INLINE_SIZE];
		void* pointer;
	};

	const Ops* ops = nullptr;
	Storage storage;

public:
	Variant() = default;

	template<typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Variant>>>
	Variant(T&& value)
	{
		emplace<std::decay_t<T>>(std::forward<T>(value));
	}

	Variant(const Variant& other)
	{
		if(other.ops)
		{
			other.ops->copy(other, *this);
			ops = other.ops;
		}
	}

	Variant(Variant&& other) noexcept
	{
		take(other);
	}

	~Variant() { clear(); }

	Variant& operator=(const Variant& other)
	{
		if(this!=&other)
		{
			Variant copy(other);
			clear();
			take(copy);
		}
		return *this;
	}

	Variant& operator=(Variant&& other) noexcept
	{
		if(this!=&other)
		{
			clear();
			take(other);
		}
		return *this;
	}

	template<typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Variant>>>
	Variant& operator=(T&& value)
	{
		Variant v(std::forward<T>(value));
		return *this = std::move(v);
	}

	/// Empties the holder.
	void clear() noexcept
	{
		if(ops && !ops->trivial_destroy)
			ops->destroy(*this);
		ops = nullptr;
	}

	bool empty() const { return !ops; }

	/// The held type, typeid(void) when empty.
	const std::type_info& type() const { return ops ? ops->type() : typeid(void); }

	template<typename T>
	bool check_type() const { return ops==&Handler<T>::ops || type()==typeid(T); }

	/// The held value; type_mismatch unless exactly T is held.
	template<typename T>
	T& value()
	{
		if(!check_type<T>())
			throw type_mismatch(typeid(T), type());
		return *Handler<T>::get(*this);
	}

	template<typename T>
	const T& value() const
	{
		return const_cast<Variant*>(this)->value<T>();
	}

private:
	template<typename T, typename... Args>
	void emplace(Args&&... args)
	{
		if constexpr(stored_inline<T>)
			new(storage.bytes) T(std::forward<Args>(args)...);
		else
			storage.pointer = new T(std::forward<Args>(args)...);
		ops = &Handler<T>::ops;
	}

	void take(Variant& other) noexcept
	{
		if(other.ops)
		{
			if(other.ops->bytewise_move)
				storage = other.storage;
			else
				other.ops->move(other, *this);
			ops = other.ops;
			other.ops = nullptr;
		}
	}
};

} // namespace Qor

#endif
