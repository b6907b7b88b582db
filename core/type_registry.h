#ifndef QOR_CORE_TYPE_REGISTRY_H
#define QOR_CORE_TYPE_REGISTRY_H

#include <map>
#include <memory>
#include <string>
#include <vector>
#include "core/exceptions.h"
#include "core/non_copyable.h"

namespace Qor {

/**
Maps keywords to types registered at set-up and applies the functor F to the type named by a
keyword.  F is default-constructed for each call and has a call operator templated on the type,
taking (const std::string& keyword, A arg).
*/
template<typename F, typename A>
class TypeRegistry: private NonCopyable
{
public:
	class TypeBase
	{
	protected:
		std::string keyword;

		explicit TypeBase(const std::string& kw): keyword(kw) { }

	public:
		virtual ~TypeBase() = default;

		virtual void invoke(A arg) const = 0;
	};

	template<typename T>
	class RegisteredType: public TypeBase
	{
	public:
		explicit RegisteredType(const std::string& kw): TypeBase(kw) { }

		void invoke(A arg) const override
		{
			F().template operator()<T>(this->keyword, arg);
		}
	};

private:
	std::map<std::string, std::unique_ptr<TypeBase>> types;

public:
	TypeRegistry() = default;

	/// Registers T under keyword; key_error if the keyword is taken.
	template<typename T>
	void add_type(const std::string& keyword)
	{
		auto i = types.lower_bound(keyword);
		if(i!=types.end() && i->first==keyword)
			throw key_error(keyword);
		types.emplace_hint(i, keyword, std::make_unique<RegisteredType<T>>(keyword));
	}

	/// Applies F to the type registered under keyword; key_error if there is none.
	void invoke(const std::string& keyword, A arg) const
	{
		auto i = types.find(keyword);
		if(i==types.end())
			throw key_error(keyword);
		i->second->invoke(arg);
	}

	/// The registered keywords, in ascending byte order.
	std::vector<std::string> get_keywords() const
	{
		std::vector<std::string> keywords;
		for(const auto& t: types)
			keywords.push_back(t.first);
		return keywords;
	}

	/// Applies F to every registered type, in ascending byte order of the keywords.
	void invoke_each(A arg) const
	{
		for(const auto& t: types)
			t.second->invoke(arg);
	}
};

} // namespace Qor

#endif
