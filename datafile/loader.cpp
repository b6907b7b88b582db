#include "datafile/loader.h"
#include <exception>
#include <stdexcept>
#include "core/fs/path.h"
#include "datafile/exceptions.h"
#include "datafile/parser.h"

using namespace std;

namespace Qor {
namespace DataFile {

namespace {

/// Puts a value back when the scope ends, so that nested loads see their callers' state again.
template<typename T>
class Restore
{
private:
	T& ref;
	T old;

public:
	Restore(T& r, const T& value): ref(r), old(r) { ref = value; }
	~Restore() { ref = old; }
};

/// How well a statement's signature fits an action's; 0 means not at all.
int signature_score(const string& st_sig, const string& act_sig)
{
	if(act_sig=="*")
		return 1;

	if(act_sig.size()==2 && act_sig[1]=='*')
	{
		char x = act_sig[0];
		bool converted = false;
		for(char c: st_sig)
		{
			if(c==x)
				continue;
			if(x=='f' && c=='i')
				converted = true;
			else
				return 0;
		}
		return converted ? 1 : 3;
	}

	if(st_sig.size()!=act_sig.size())
		return 0;
	int score = 4;
	for(string::size_type i=0; i<st_sig.size(); ++i)
	{
		if(st_sig[i]==act_sig[i])
			continue;
		if(act_sig[i]=='f' && st_sig[i]=='i')
			score = 2;
		else
			return 0;
	}
	return score;
}

} // namespace

/// Runs the init hooks now and the finish hooks when the load is over, however it ends.
class Loader::Hooks
{
private:
	Loader& loader;
	int exceptions;

public:
	explicit Hooks(Loader& l):
		loader(l),
		exceptions(uncaught_exceptions())
	{
		loader.begin_hooks();
	}

	~Hooks() noexcept(false)
	{
		bool ok = (uncaught_exceptions()==exceptions);
		if(ok)
			loader.end_hooks(true);
		else
		{
			// Another exception is already leaving; one from a hook must not terminate the program.
			try
			{
				loader.end_hooks(false);
			}
			catch(...)
			{ }
		}
	}
};

Loader::~Loader() = default;

void Loader::set_actions(ActionMap& shared)
{
	if(actions)
		throw logic_error("actions already set");
	actions = &shared;
	if(shared.empty())
		init_actions();
}

void Loader::add(const string& keyword, LoaderAction* action)
{
	unique_ptr<LoaderAction> owned(action);
	if(!actions)
		actions = &local_actions;
	StatementKey key(keyword, owned->get_signature());
	(*actions)[key] = move(owned);
}

void Loader::add_auxiliary_loader(Loader& ldr)
{
	ldr.source = source;
	aux_loaders.push_back(&ldr);
}

void Loader::begin_hooks()
{
	init();
	for(Loader* a: aux_loaders)
		a->init();
}

void Loader::end_hooks(bool ok)
{
	finish(ok);
	for(Loader* a: aux_loaders)
		a->finish(ok);
}

void Loader::load(Parser& parser)
{
	if(!actions)
		throw logic_error("no actions");

	source = FS::basename(FS::Path(parser.get_source()));

	Hooks hooks(*this);
	while(parser.is_good() && parser.has_data())
	{
		if(parser.peek(0))
			load_direct(parser, 0);
		else if(parser.is_good())
		{
			Statement st = parser.parse(true);
			// An empty statement is the end of the data, whatever the stream still holds.
			if(!st.valid)
				break;
			if(!st.control)
				load_statement(st);
		}
	}
}

void Loader::load(const Statement& parent)
{
	if(!actions)
		throw logic_error("no actions");

	Hooks hooks(*this);
	for(const Statement& st: parent.sub)
		load_statement(st);
}

void Loader::load_sub(Loader& sub)
{
	if(direct)
	{
		Hooks hooks(sub);
		sub.load_direct(*cur_parser, cur_level+1);
	}
	else if(cur_st)
	{
		sub.load(*cur_st);
		sub_loaded = true;
	}
	else
		throw logic_error("no current statement");
}

const Statement& Loader::get_statement() const
{
	if(!cur_st)
		throw logic_error("no current statement");
	return *cur_st;
}

string Loader::get_source() const
{
	if(direct && cur_parser)
		return cur_parser->get_source();
	if(!cur_st)
		throw logic_error("no current statement");
	return cur_st->source;
}

void Loader::load_statement(const Statement& st)
{
	Restore<const Statement*> set_st(cur_st, &st);

	try
	{
		StatementKey key(st.keyword, st.get_signature());
		if(const LoaderAction* act = find_action(key))
		{
			sub_loaded = false;
			act->execute(*this, st);
			if(check_sub_loads && !st.sub.empty() && !sub_loaded)
				throw logic_error("substatements ignored");
		}
		else if(Loader* aux = find_auxiliary_loader(key))
			aux->load_statement(st);
		else
			throw_no_action(key);
	}
	catch(const data_error& e)
	{
		if(e.get_source()==st.source)
			throw;
		throw data_error(st.source, st.line, e);
	}
	catch(const exception& e)
	{
		throw data_error(st.source, st.line, e);
	}
}

void Loader::load_direct(Parser& parser, unsigned level)
{
	Restore<Parser*> set_parser(cur_parser, &parser);
	Restore<unsigned> set_level(cur_level, level);
	Restore<const Statement*> set_st(cur_st, nullptr);

	try
	{
		while(parser.is_good() && parser.has_data())
		{
			const StatementKey* key = parser.peek(level);
			if(!key)
				break;

			if(const LoaderAction* act = find_action(*key))
			{
				Restore<bool> set_direct(direct, true);
				if(!parser.parse_and_load(level, *this, *act))
					throw logic_error("direct load failed");
			}
			else if(Loader* aux = find_auxiliary_loader(*key))
			{
				// The rest of this level stays with the auxiliary loader.
				aux->load_direct(parser, level);
				return;
			}
			else
				throw_no_action(*key);
		}
	}
	catch(const data_error&)
	{
		throw;
	}
	catch(const exception& e)
	{
		// Binary statements have no lines; the source alone says where.
		throw data_error(parser.get_source(), 0, e);
	}
}

const LoaderAction* Loader::find_action(const StatementKey& key) const
{
	if(!actions)
		return nullptr;

	const LoaderAction* best = nullptr;
	int best_score = 0;
	for(auto i=actions->lower_bound(StatementKey(key.keyword, string())); (i!=actions->end() && i->first.keyword==key.keyword); ++i)
	{
		int score = signature_score(key.signature, i->first.signature);
		if(score>best_score)
		{
			best = i->second.get();
			best_score = score;
		}
	}
	return best;
}

Loader* Loader::find_auxiliary_loader(const StatementKey& key) const
{
	for(Loader* a: aux_loaders)
		if(a->find_action(key))
			return a;
	return nullptr;
}

bool Loader::has_keyword(const string& keyword) const
{
	if(!actions)
		return false;
	auto i = actions->lower_bound(StatementKey(keyword, string()));
	return i!=actions->end() && i->first.keyword==keyword;
}

void Loader::throw_no_action(const StatementKey& key) const
{
	if(!actions)
		throw logic_error("no actions");
	/* A keyword that an auxiliary loader knows is known here too, as its
	statements go there; only the arguments are wrong. */
	bool known = has_keyword(key.keyword);
	for(auto i=aux_loaders.begin(); (!known && i!=aux_loaders.end()); ++i)
		known = (*i)->has_keyword(key.keyword);
	if(!known)
		throw unknown_keyword(key.keyword);
	throw invalid_signature(key.keyword, key.signature);
}

} // namespace DataFile
} // namespace Qor
