#ifndef QOR_GL_SL_TRANSFORM_BODY_RECORD_H
#define QOR_GL_SL_TRANSFORM_BODY_RECORD_H

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include "gl/sl/syntax.h"

namespace Qor {
namespace GL {
namespace SL {

/** Which function bodies of one stage the optimiser's passes need not walk
again: kept across the rounds, a body is entered for a pass when the pass
last found nothing in it and nothing has changed it since.  Every pass that
changes a body reports it here. */
class BodyRecord
{
public:
	/** The passes whose result for a body depends on that body alone. */
	enum Pass
	{
		CONSTANT_FOLDER,
		CONDITION_ELIMINATOR,
		UNREACHABLE_CODE,
		N_PASSES
	};

	/** What the inlining candidates' search found in a body. */
	struct Calls
	{
		/** The definitions called, in the order of the calls. */
		std::vector<FunctionDeclaration*> callees;
		/** Its own shape keeps the function from being copied. */
		bool disqualified = false;
	};

private:
	/** Keyed as nodes, so that a deleted function can be forgotten without
	casting a pointer to freed memory. */
	std::unordered_set<const Node*> clean[N_PASSES];
	std::unordered_map<const Node*, Calls> calls;
	std::unordered_map<const Node*, std::vector<FunctionDeclaration*>> called;
	std::unordered_map<const Node*, std::vector<Node*>> used_types;

public:
	bool is_clean(Pass p, const FunctionDeclaration& f) const { return clean[p].count(&f); }
	void set_clean(Pass p, const FunctionDeclaration& f) { clean[p].insert(&f); }

	/** The calls of an unchanged body, or null. */
	const Calls* find_calls(const FunctionDeclaration& f) const
	{
		auto i = calls.find(&f);
		return (i!=calls.end() ? &i->second : nullptr);
	}
	/** An empty entry for a body about to be searched. */
	Calls& start_calls(const FunctionDeclaration& f)
	{
		Calls& c = calls[&f];
		c = Calls();
		return c;
	}

	/** The declarations an unchanged function's calls name, or null. */
	const std::vector<FunctionDeclaration*>* find_called(const FunctionDeclaration& f) const
	{
		auto i = called.find(&f);
		return (i!=called.end() ? &i->second : nullptr);
	}
	/** An empty list for a function about to be searched for its calls. */
	std::vector<FunctionDeclaration*>& start_called(const FunctionDeclaration& f)
	{
		std::vector<FunctionDeclaration*>& c = called[&f];
		c.clear();
		return c;
	}

	/** The types an unchanged function uses, or null. */
	const std::vector<Node*>* find_used_types(const FunctionDeclaration& f) const
	{
		auto i = used_types.find(&f);
		return (i!=used_types.end() ? &i->second : nullptr);
	}
	void set_used_types(const FunctionDeclaration& f, std::vector<Node*> types) { used_types[&f] = std::move(types); }

	/** A body changed or was deleted. */
	void changed(const Node* f)
	{
		for(auto& c: clean)
			c.erase(f);
		calls.erase(f);
		called.erase(f);
		used_types.erase(f);
	}

	void changed(const FunctionScope& functions)
	{
		for(const FunctionDeclaration* f: functions)
			changed(f);
	}

	/** Something changed that any body may see. */
	void changed_all()
	{
		for(auto& c: clean)
			c.clear();
		calls.clear();
		called.clear();
		used_types.clear();
	}
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
