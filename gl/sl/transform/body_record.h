#ifndef QOR_GL_SL_TRANSFORM_BODY_RECORD_H
#define QOR_GL_SL_TRANSFORM_BODY_RECORD_H

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include "gl/sl/syntax.h"
#include "gl/sl/analysis/definition_flow.h"

namespace Qor {
namespace GL {
namespace SL {

/** A set of statements kept from run to run, so that a run changes only
the entries that differ. */
struct SettledStatements
{
	StatementSet set;
};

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

	/** How many times each name is mentioned. */
	using NameCounts = std::unordered_map<std::string, unsigned>;

	/** What the inlining candidates' search found in a body. */
	struct Calls
	{
		/** The definitions called, in the order of the calls. */
		std::vector<FunctionDeclaration*> callees;
		/** The top statement of the body holding each call; null for a
		call outside the body. */
		std::vector<const Statement*> statements;
		/** Its own shape keeps the function from being copied. */
		bool disqualified = false;

		/** What one top statement of the body held, for a search that walks
		only the statements changed since. */
		struct Part
		{
			const Statement* statement = nullptr;
			/** Its calls in the lists above. */
			std::size_t first_call = 0;
			std::size_t n_calls = 0;
			unsigned returns = 0;
			/** Its own shape keeps the function from being copied, whatever
			the other statements hold. */
			bool disqualifies = false;
		};
		std::vector<Part> parts;
		/** Set when the body changed since the search, in the statements
		listed (or in statements deleted since). */
		bool partial = false;
		std::vector<const Statement*> changed_statements;
	};

	/** What the removal passes look for in a function: its parameters and
	body, walked once for both. */
	struct Uses
	{
		/** The declarations its calls name. */
		std::vector<FunctionDeclaration*> calls;
		/** The types of its variables and expressions; of no use where it
		declares types of its own. */
		std::vector<Node*> types;
		bool declares_types = false;
	};

	/** What the expression inliner met in a body where it copied nothing:
	a later run finds nothing there either while the body, the functions it
	calls and the values declared before it outside the bodies stay. */
	struct Uncopied
	{
		/** The definitions its calls run. */
		std::vector<const FunctionDeclaration*> callees;
		/** The variables of the stage it was the first to name. */
		std::vector<Statement*> first_named;
		/** How many variables outside the bodies come before it. */
		std::size_t n_outside = 0;
	};

	/** What the expression inliner found about a variable outside the
	bodies: whether a body may receive a copy of its value. */
	struct OutsideValue
	{
		const Statement* declaration = nullptr;
		bool copyable = false;
		bool blocked = false;
		bool trivial = false;
		bool global = false;

		bool operator==(const OutsideValue& v) const
		{ return declaration==v.declaration && copyable==v.copyable && blocked==v.blocked && trivial==v.trivial && global==v.global; }
	};

private:
	/** Keyed as nodes, so that a deleted function can be forgotten without
	casting a pointer to freed memory. */
	PointerSet<const Node*> clean[N_PASSES];
	/** The bodies that the pass last found nothing in but for top statements
	changed since, which are among those listed: a long body changes a few at
	a time. */
	PointerSet<const Node*> partly_clean[N_PASSES];
	StatementSet changed_since_clean[N_PASSES];
	std::unordered_map<const Node*, Calls> calls;
	std::unordered_map<const Node*, Uses> uses;
	/** What the top statements of a body use, kept while the body changes
	in its other statements: a long body changes a few at a time. */
	struct StatementUses
	{
		std::unordered_map<const Statement*, Uses> statements;
		/** How many of the statements kept name each declaration and type,
		in short lists: a body names few of them. */
		std::vector<std::pair<FunctionDeclaration*, unsigned>> call_counts;
		std::vector<std::pair<Node*, unsigned>> type_counts;
		unsigned n_declaring_types = 0;
	};
	std::unordered_map<const Node*, StatementUses> statement_uses;
	/** The names the top statements of a body mention, kept likewise. */
	struct StatementNames
	{
		std::unordered_map<const Statement*, std::vector<std::string>> statements;
		NameCounts counts;
	};
	std::unordered_map<const Node*, StatementNames> statement_names;
	std::unordered_map<const Node*, Uncopied> uncopied;

public:
	/** The function inliner's statements left untouched, kept from round to
	round so that a run changes only the entries that differ. */
	SettledStatements inliner_settled;
	/** The walks of the bodies that find where definitions reach, kept
	until a body changes. */
	DefinitionFlow definition_flow;
	/** Counts each body that a pass skips or reads from the record instead
	of walking it; null counts nothing. */
	unsigned* reuse_count = nullptr;

	/** Called by a pass where it takes the record's answer for a body. */
	void count_reuse()
	{
		if(reuse_count)
			++*reuse_count;
	}

	bool is_clean(Pass p, const FunctionDeclaration& f) const { return clean[p].count(&f); }
	void set_clean(Pass p, const FunctionDeclaration& f)
	{
		clean[p].insert(&f);
		if(partly_clean[p].erase(&f) && partly_clean[p].empty())
			changed_since_clean[p].clear();
	}
	/** Holds the top statements of a body changed since the pass last found
	nothing in it, with perhaps some others; null if it has to walk the whole
	body.  For a pass whose result for a statement depends on that statement
	alone. */
	const StatementSet* find_changed_since_clean(Pass p, const FunctionDeclaration& f) const
	{ return (partly_clean[p].count(&f) ? &changed_since_clean[p] : nullptr); }

	/** The calls of an unchanged body, or null. */
	const Calls* find_calls(const FunctionDeclaration& f) const
	{
		auto i = calls.find(&f);
		return (i!=calls.end() && !i->second.partial ? &i->second : nullptr);
	}
	/** An empty entry for a body about to be searched; what the last search
	found goes into the argument when it holds statements that did not
	change since, else it is left empty. */
	Calls& start_calls(const FunctionDeclaration& f, Calls* last = nullptr)
	{
		Calls& c = calls[&f];
		if(last && c.partial)
			*last = std::move(c);
		c = Calls();
		return c;
	}

	/** What the expression inliner met in an unchanged body where it last
	copied nothing, or null. */
	const Uncopied* find_uncopied(const FunctionDeclaration& f) const
	{
		auto i = uncopied.find(&f);
		return (i!=uncopied.end() ? &i->second : nullptr);
	}
	void set_uncopied(const FunctionDeclaration& f, Uncopied u) { uncopied[&f] = std::move(u); }

	/** The variables outside the bodies in order, as the expression
	inliner last met them. */
	std::vector<OutsideValue> inliner_outside;

	/** What a function uses, walked for it now if nothing is kept since it
	last changed. */
	const Uses& get_uses(FunctionDeclaration&);

	/** The names of variables and functions that the top statements of a
	body mention, and the types of the variables they declare, walked now
	where a statement changed since. */
	const NameCounts& get_names(FunctionDeclaration&);
	/** The names in a body changed, and nothing else that a pass reads. */
	void renamed(const FunctionDeclaration& f) { statement_names.erase(&f); }

	/** A body changed or was deleted. */
	void changed(const Node* f)
	{
		forget(f);
		statement_uses.erase(f);
		statement_names.erase(f);
		for(auto& c: partly_clean)
			c.erase(f);
		definition_flow.forget(f);
	}

	void changed(const FunctionScope& functions)
	{
		for(const FunctionDeclaration* f: functions)
			changed(f);
	}

	/** Bodies changed, in the top statements given. */
	void changed(const FunctionScope& functions, const StatementSet& statements)
	{
		bool partly[N_PASSES] = { };
		for(const FunctionDeclaration* f: functions)
		{
			for(Pass p: { CONSTANT_FOLDER, CONDITION_ELIMINATOR })
				if(clean[p].count(f) || partly_clean[p].count(f))
				{
					partly_clean[p].insert(f);
					partly[p] = true;
				}
			// The search walks again only the statements that changed.
			auto i = calls.find(f);
			bool kept = (i!=calls.end());
			Calls last;
			if(kept)
			{
				last = std::move(i->second);
				last.partial = true;
				last.changed_statements.insert(last.changed_statements.end(), statements.begin(), statements.end());
			}
			forget(f);
			forget_statement_uses(f, statements);
			if(kept)
				calls.emplace(f, std::move(last));
			definition_flow.forget_statements(f, statements);
		}
		for(unsigned p=0; p<N_PASSES; ++p)
			if(partly[p])
				changed_since_clean[p].insert(statements.begin(), statements.end());
	}

	/** Something changed that any body may see. */
	void changed_all()
	{
		forget_passes();
		definition_flow.forget_all();
	}

	/** Something changed outside the bodies, which any pass may see in any
	body, and these bodies changed in the top statements given.  The walks
	of definitions follow what they read outside the bodies themselves. */
	void changed_outside(const FunctionScope& functions, const StatementSet& statements)
	{
		forget_passes();
		for(const FunctionDeclaration* f: functions)
			definition_flow.forget_statements(f, statements);
	}

private:
	void forget_passes()
	{
		for(auto& c: clean)
			c.clear();
		for(auto& c: partly_clean)
			c.clear();
		for(auto& c: changed_since_clean)
			c.clear();
		calls.clear();
		uses.clear();
		statement_uses.clear();
		statement_names.clear();
		uncopied.clear();
	}

	/** Forgets what the top statements given used and named. */
	void forget_statement_uses(const Node*, const StatementSet&);
	static void count_statement_uses(StatementUses&, const Uses&, int);
	static void count_statement_names(StatementNames&, const std::vector<std::string>&, int);

	/** Forgets what the passes found in a body. */
	void forget(const Node* f)
	{
		for(auto& c: clean)
			c.erase(f);
		calls.erase(f);
		uses.erase(f);
		uncopied.erase(f);
	}
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
