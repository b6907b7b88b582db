#ifndef QOR_DATAFILE_LOADER_H
#define QOR_DATAFILE_LOADER_H

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include "core/non_copyable.h"
#include "datafile/loader_action.h"
#include "datafile/statement.h"
#include "datafile/statement_key.h"

namespace Qor {
namespace DataFile {

class Parser;

/**
Turns statements into changes of an object.  Each keyword is an action registered under its
keyword and argument signature; a statement goes to the action whose signature fits its
arguments best.  Actions live either in a table shared by every loader of a class (set_actions
with a function-local static, filled by init_actions) or in the loader's own table (add in the
constructor).  Every failure while a statement is loaded leaves as a data_error naming its
source and line.
*/
class Loader: private NonCopyable
{
public:
	using ActionMap = std::map<StatementKey, std::unique_ptr<LoaderAction>>;

private:
	class Hooks;

	ActionMap local_actions;
	ActionMap* actions = nullptr;
	std::string source;
	Parser* cur_parser = nullptr;
	unsigned cur_level = 0;
	const Statement* cur_st = nullptr;
	bool sub_loaded = false;
	bool direct = false;
	std::vector<Loader*> aux_loaders;
	bool check_sub_loads = false;

protected:
	Loader() = default;

public:
	virtual ~Loader();

protected:
	/// Fills a shared table; called by set_actions when the table is still empty.
	virtual void init_actions() { }
	/// Called before each load.
	virtual void init() { }
	/// Called after a successful load.
	virtual void finish() { }
	/// Called after each load; ok is false when an exception is leaving it.
	virtual void finish(bool ok) { if(ok) finish(); }

	/// Attaches a table shared by the loaders of one class; fills it on first use.
	void set_actions(ActionMap& shared);

public:
	/// Registers an action, taking ownership; an action with the same key is replaced.
	void add(const std::string& keyword, LoaderAction* action);

	template<typename L>
	void add(const std::string& keyword, void (L::*func)())
	{ add(keyword, new LoaderFunc0<L>(func)); }

	template<typename L, typename A>
	void add(const std::string& keyword, void (L::*func)(A))
	{ add(keyword, new LoaderFunc1<L, A>(func)); }

	template<typename L, typename A0, typename A1, typename... Args>
	void add(const std::string& keyword, void (L::*func)(A0, A1, Args...))
	{ add(keyword, new LoaderFuncN<L, A0, A1, Args...>(func)); }

	/// A member function whose first argument is fixed here.
	template<typename L, typename B, typename... Args>
	void add(const std::string& keyword, void (L::*func)(B, Args...),
		const typename LoaderFuncNBound1<L, B, Args...>::Bound& bound)
	{ add(keyword, new LoaderFuncNBound1<L, B, Args...>(func, bound)); }

	/// A member of the loaded object, set from the argument.
	template<typename O, typename T, typename = std::enable_if_t<!std::is_function_v<T>>>
	void add(const std::string& keyword, T O::*ptr)
	{ add(keyword, new LoadValue1<O, T>(ptr)); }

	template<typename O, typename T1, typename T2,
		typename = std::enable_if_t<!std::is_function_v<T1> && !std::is_function_v<T2>>>
	void add(const std::string& keyword, T1 O::*ptr1, T2 O::*ptr2)
	{ add(keyword, new LoadValue2<O, T1, T2>(ptr1, ptr2)); }

	/// Lets another loader handle the keys this one has no action for.
	void add_auxiliary_loader(Loader& ldr);

	/// The name of what is being loaded, as load from a parser sets it.
	void set_source(const std::string& src) { source = src; }
	/// That name; loaders name the inline items they create after it.
	const std::string& get_source_name() const { return source; }

	/// Reads the whole stream of the parser.
	void load(Parser& parser);
	/// Loads the substatements of parent.
	void load(const Statement& parent);
	/// From inside an action: loads the substatements of the current statement with another loader.
	void load_sub(Loader& sub);

	/// The statement being handled; logic_error "no current statement" when none.
	const Statement& get_statement() const;
	/// The source of the statement being handled, or of the parser during a direct load.
	std::string get_source() const;
	/// The line of the statement being handled; 0 in a direct load, whose statements have none.
	unsigned get_line() const { return (cur_st ? cur_st->line : 0); }

	/// Whether this loader's own table has an action that fits the key.
	bool has_action(const StatementKey& key) const { return find_action(key); }

protected:
	void load_statement(const Statement& st);
	void load_direct(Parser& parser, unsigned level);
	const LoaderAction* find_action(const StatementKey& key) const;
	Loader* find_auxiliary_loader(const StatementKey& key) const;

private:
	bool has_keyword(const std::string& keyword) const;
	[[noreturn]] void throw_no_action(const StatementKey& key) const;
	void begin_hooks();
	void end_hooks(bool ok);
};

} // namespace DataFile
} // namespace Qor

#endif
