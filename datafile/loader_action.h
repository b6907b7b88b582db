#ifndef QOR_DATAFILE_LOADER_ACTION_H
#define QOR_DATAFILE_LOADER_ACTION_H

#include <string>
#include <type_traits>
#include <utility>
#include "datafile/argument_store.h"
#include "datafile/loader_argument.h"
#include "datafile/statement.h"

namespace Qor {
namespace DataFile {

class Loader;

/// What a loader does with one keyword of one signature.
class LoaderAction
{
protected:
	LoaderAction() = default;

public:
	LoaderAction(const LoaderAction&) = delete;
	LoaderAction& operator=(const LoaderAction&) = delete;
	virtual ~LoaderAction() = default;

	virtual void execute(Loader&, const Statement&) const { }
	/// The same from the argument buffer of direct loading.
	virtual void execute(Loader&, const ArgumentStore&) const { }
	/// The argument letters this action accepts; "*" accepts anything.
	virtual std::string get_signature() const { return "*"; }
};

namespace Internal {

template<typename... Args>
std::string signature_of()
{
	return (std::string() + ... + LoaderArgumentOf<Args>::signature());
}

/// Converts the arguments from index 0 on and calls func with them.
template<typename... Args, typename Func, typename Source, std::size_t... I>
void call_converted(Func&& func, const Source& source, std::index_sequence<I...>)
{
	func(LoaderArgumentOf<Args>::read(source, I)...);
}

/// A collection item named by the argument at index i, looked up in the loader's collection.
template<typename T, typename L, typename Source>
T* find_item(L& loader, const Source& source, unsigned i)
{
	const std::string& name = LoaderArgument<std::string>::read(source, i);
	return &loader.get_collection().template get<std::remove_const_t<T>>(name);
}

template<typename T, typename L, typename Source>
T read_member(L& loader, const Source& source, unsigned i)
{
	if constexpr(std::is_pointer_v<T>)
		return find_item<std::remove_pointer_t<T>>(loader, source, i);
	else
		return LoaderArgument<T>::read(source, i);
}

} // namespace Internal

/// Runs D::run on the arguments of a statement or of an argument store alike.
template<typename D>
class ConvertingAction: public LoaderAction
{
public:
	void execute(Loader& ldr, const Statement& st) const override { static_cast<const D*>(this)->run(ldr, st.args); }
	void execute(Loader& ldr, const ArgumentStore& store) const override { static_cast<const D*>(this)->run(ldr, store); }
};

/// Calls a member function of the loader without arguments.
template<typename L>
class LoaderFunc0: public LoaderAction
{
public:
	using Func = void (L::*)();

private:
	Func func;

public:
	explicit LoaderFunc0(Func f): func(f) { }

	void execute(Loader& ldr, const Statement&) const override { (dynamic_cast<L&>(ldr).*func)(); }
	void execute(Loader& ldr, const ArgumentStore&) const override { (dynamic_cast<L&>(ldr).*func)(); }
	std::string get_signature() const override { return std::string(); }
};

/// Calls a member function of the loader with one converted argument (or all of them for a vector).
template<typename L, typename A>
class LoaderFunc1: public ConvertingAction<LoaderFunc1<L, A>>
{
	friend class ConvertingAction<LoaderFunc1<L, A>>;

public:
	using Func = void (L::*)(A);

private:
	Func func;

public:
	explicit LoaderFunc1(Func f): func(f) { }

	std::string get_signature() const override { return LoaderArgumentOf<A>::signature(); }

private:
	template<typename Source>
	void run(Loader& ldr, const Source& source) const
	{
		L& l = dynamic_cast<L&>(ldr);
		(l.*func)(LoaderArgumentOf<A>::read(source, 0));
	}
};

/// Calls a member function of the loader with several converted arguments.
template<typename L, typename... Args>
class LoaderFuncN: public ConvertingAction<LoaderFuncN<L, Args...>>
{
	friend class ConvertingAction<LoaderFuncN<L, Args...>>;

public:
	using Func = void (L::*)(Args...);

private:
	Func func;

public:
	explicit LoaderFuncN(Func f): func(f) { }

	std::string get_signature() const override { return Internal::signature_of<Args...>(); }

private:
	template<typename Source>
	void run(Loader& ldr, const Source& source) const
	{
		L& l = dynamic_cast<L&>(ldr);
		Internal::call_converted<Args...>([&l, this](auto&&... a) { (l.*func)(std::forward<decltype(a)>(a)...); },
			source, std::index_sequence_for<Args...>());
	}
};

/// Calls a member function of the loader with a value fixed at registration, then the converted arguments.
template<typename L, typename B, typename... Args>
class LoaderFuncNBound1: public ConvertingAction<LoaderFuncNBound1<L, B, Args...>>
{
	friend class ConvertingAction<LoaderFuncNBound1<L, B, Args...>>;

public:
	using Func = void (L::*)(B, Args...);
	using Bound = std::remove_cv_t<std::remove_reference_t<B>>;

private:
	Func func;
	Bound bound;

public:
	LoaderFuncNBound1(Func f, const Bound& b): func(f), bound(b) { }

	std::string get_signature() const override { return Internal::signature_of<Args...>(); }

private:
	template<typename Source>
	void run(Loader& ldr, const Source& source) const
	{
		L& l = dynamic_cast<L&>(ldr);
		Internal::call_converted<Args...>([&l, this](auto&&... a) { (l.*func)(bound, std::forward<decltype(a)>(a)...); },
			source, std::index_sequence_for<Args...>());
	}
};

/// Stores the converted argument into a member of the loaded object.
template<typename O, typename T>
class LoadValue1: public ConvertingAction<LoadValue1<O, T>>
{
	friend class ConvertingAction<LoadValue1<O, T>>;

public:
	using Pointer = T O::*;

private:
	Pointer ptr;

public:
	explicit LoadValue1(Pointer p): ptr(p) { }

	std::string get_signature() const override { return LoaderArgument<T>::signature(); }

private:
	template<typename Source>
	void run(Loader& ldr, const Source& source) const
	{
		auto& l = dynamic_cast<typename O::Loader&>(ldr);
		l.get_object().*ptr = Internal::read_member<T>(l, source, 0);
	}
};

/// Stores two converted arguments into two members of the loaded object.
template<typename O, typename T1, typename T2>
class LoadValue2: public ConvertingAction<LoadValue2<O, T1, T2>>
{
	friend class ConvertingAction<LoadValue2<O, T1, T2>>;

public:
	using Pointer1 = T1 O::*;
	using Pointer2 = T2 O::*;

private:
	Pointer1 ptr1;
	Pointer2 ptr2;

public:
	LoadValue2(Pointer1 p1, Pointer2 p2): ptr1(p1), ptr2(p2) { }

	std::string get_signature() const override
	{
		return LoaderArgument<T1>::signature()+LoaderArgument<T2>::signature();
	}

private:
	template<typename Source>
	void run(Loader& ldr, const Source& source) const
	{
		auto& l = dynamic_cast<typename O::Loader&>(ldr);
		T1 v1 = Internal::read_member<T1>(l, source, 0);
		T2 v2 = Internal::read_member<T2>(l, source, 1);
		l.get_object().*ptr1 = std::move(v1);
		l.get_object().*ptr2 = std::move(v2);
	}
};

} // namespace DataFile
} // namespace Qor

#endif
