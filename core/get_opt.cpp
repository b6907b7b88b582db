/*
 * Parses a command line in two passes, after the program has declared its options and arguments.
 * The first pass handles options as it meets them and collects the other words; the second deals
 * those words out to the declared arguments. Both hand the text to a Store, which converts it and
 * writes to the caller's variable. Errors travel as usage_error to operator(), which adds the
 * usage text or lets a help request take precedence. Words and counts are kept between runs, so
 * one object serves one command line.
 */
#include "core/get_opt.h"

#include <algorithm>
#include <stdexcept>
#include "core/exceptions.h"
#include "core/format.h"

namespace Qor {

class GetOpt::OptionImpl: public GetOpt::Option
{
private:
	char short_name;
	std::string long_name;
	ArgType kind;
	unsigned count = 0;
	// Not owned; the variable must live as long as options are being parsed.
	unsigned* counter = nullptr;
	std::string help;
	std::string metavar = "ARG";
	// A clone, so the Store passed in may be a temporary. With SimpleStore the clone still refers
	// to the caller's variable, which has to outlive the parsing.
	std::unique_ptr<Store> store;

public:
	OptionImpl(char s, const std::string& l, const Store& st, ArgType k):
		short_name(s), long_name(l), kind(k), store(st.clone())
	{ }

	Option& set_help(const std::string& h) override { help = h; return *this; }
	Option& set_help(const std::string& h, const std::string& m) override { help = h; metavar = m; return *this; }
	Option& set_counter(unsigned& c) override { counter = &c; return *this; }
	unsigned get_count() const override { return count; }

	char get_short_name() const { return short_name; }
	const std::string& get_long_name() const { return long_name; }
	ArgType get_kind() const { return kind; }
	const std::string& get_help() const { return help; }
	const std::string& get_metavar() const { return metavar; }

	/// value is null when the option was given without one.
	void process(const std::string* value);
};

class GetOpt::ArgumentImpl: public GetOpt::Argument
{
private:
	std::string name;
	ArgType kind;
	std::string help;
	std::unique_ptr<Store> store;

public:
	ArgumentImpl(const std::string& n, const Store& st, ArgType k):
		name(n), kind(k), store(st.clone())
	{ }

	Argument& set_help(const std::string& h) override { help = h; return *this; }

	const std::string& get_name() const { return name; }
	ArgType get_kind() const { return kind; }
	const std::string& get_help() const { return help; }
	bool is_list() const { return store->is_list(); }

	void process(const std::string& value);
};

void GetOpt::OptionImpl::process(const std::string* value)
{
	// Messages use the long name, the one that every option has, even when the short one was
	// typed.
	if(!value && kind==REQUIRED_ARGUMENT)
		throw usage_error("--"+long_name+" requires an argument");
	if(value && kind==NO_ARGUMENT)
		throw usage_error("--"+long_name+" takes no argument");

	// Counted before the conversion, so an occurrence whose value is then rejected is included.
	++count;
	if(counter)
		*counter = count;
	try
	{
		if(value)
			store->store(*value);
		else
			store->store();
	}
	catch(const std::exception& e)
	{
		throw usage_error("Invalid argument for --"+long_name+" ("+e.what()+")");
	}
}

void GetOpt::ArgumentImpl::process(const std::string& value)
{
	try
	{
		store->store(value);
	}
	catch(const std::exception& e)
	{
		throw usage_error("Invalid "+name+" ("+e.what()+")");
	}
}


GetOpt::GetOpt()
{
	// The store refers to this object's own member, which a copied parser would go on sharing.
	// Declaring another option named "help" replaces this one, and the member then stays false.
	add_option(0, "help", help, NO_ARGUMENT).set_help("Displays this help");
}

// Defined here because destroying the unique_ptrs needs the complete OptionImpl and ArgumentImpl,
// which the header only declares.
GetOpt::~GetOpt() = default;

GetOpt::Option& GetOpt::add_option(char short_name, const std::string& long_name, const Store& store, ArgType kind)
{
	// A list store takes one value per occurrence, so its option must require one.
	if(long_name.empty() || (store.is_list() && kind!=REQUIRED_ARGUMENT))
		throw std::invalid_argument("GetOpt::add_option");

	// One new option can displace two old ones, one by its short and one by its long name.
	// References returned for those become invalid. A short name of 0 means none and matches
	// nothing.
	options.erase(std::remove_if(options.begin(), options.end(), [&](const std::unique_ptr<OptionImpl>& o){
		return (short_name && o->get_short_name()==short_name) || o->get_long_name()==long_name;
	}), options.end());

	options.push_back(std::make_unique<OptionImpl>(short_name, long_name, store, kind));
	// The reference survives later additions, because the vector moves only the pointers.
	return *options.back();
}

GetOpt::Argument& GetOpt::add_argument(const std::string& name, const Store& store, ArgType kind)
{
	if(kind==NO_ARGUMENT)
		throw std::invalid_argument("GetOpt::add_argument");

	// Keeps the dealing of words unambiguous: after a list only required single arguments may
	// follow, after an optional one only optional single ones. A list of sources followed by one
	// required target is accepted; an optional argument followed by a required one is not.
	for(const auto& a: arguments)
	{
		bool breach = false;
		if(a->is_list())
			breach = (kind!=REQUIRED_ARGUMENT || store.is_list());
		else if(a->get_kind()==OPTIONAL_ARGUMENT)
			breach = (kind!=OPTIONAL_ARGUMENT || store.is_list());
		if(breach)
			throw std::invalid_argument("GetOpt::add_argument");
	}

	arguments.push_back(std::make_unique<ArgumentImpl>(name, store, kind));
	return *arguments.back();
}

GetOpt::OptionImpl& GetOpt::find_option(char short_name) const
{
	for(const auto& o: options)
		if(o->get_short_name()==short_name)
			return *o;
	throw usage_error(std::string("Unknown option -")+short_name);
}

GetOpt::OptionImpl& GetOpt::find_option(const std::string& long_name) const
{
	for(const auto& o: options)
		if(o->get_long_name()==long_name)
			return *o;
	throw usage_error("Unknown option --"+long_name);
}

void GetOpt::operator()(unsigned argc, char** argv)
{
	// A process may be started with no argv[0] at all.
	std::string command = (argc>0 && argv[0] ? argv[0] : "");

	try
	{
		parse_words(argc, argv);
		assign_arguments();
	}
	catch(const usage_error& e)
	{
		// Once --help has been seen, errors are dropped, so it works without the required
		// arguments. An unknown option placed before --help is still reported, since parsing stops
		// there.
		if(!help)
			throw usage_error(e.what(), "Usage: "+get_usage(command, false));
	}

	if(help)
		throw usage_error("Help for "+command+":", "\nUsage:\n  "+get_usage(command, true)+"\n\n"+get_help());
}

void GetOpt::parse_words(unsigned argc, char** argv)
{
	for(unsigned i=1; i<argc; ++i)
	{
		std::string word = argv[i];
		if(word.empty() || word[0]!='-')
			positional.push_back(word);
		else if(word=="--")
		{
			// Advances the outer loop's index, so everything after "--" is positional, even words
			// that begin with '-'.
			for(++i; i<argc; ++i)
				positional.push_back(argv[i]);
		}
		else if(word[1]=='-')
			parse_long(word, i, argc, argv);
		else
			parse_short(word, i, argc, argv);
	}
}

void GetOpt::parse_long(const std::string& word, unsigned& i, unsigned argc, char** argv)
{
	std::string::size_type equals = word.find('=');
	// In "--size=10" the '=' is at 6, so the name is the 4 characters from 2 on and the value is
	// "10". "--size=" passes an empty value, which is not the same as passing none.
	std::string name = word.substr(2, equals==std::string::npos ? std::string::npos : equals-2);
	OptionImpl& opt = find_option(name);

	if(equals!=std::string::npos)
	{
		std::string value = word.substr(equals+1);
		opt.process(&value);
	}
	else if(opt.get_kind()==REQUIRED_ARGUMENT)
	{
		if(i+1>=argc)
			throw usage_error("--"+name+" requires an argument");
		// Moves the caller's index, so the word is not parsed again. It is taken even if it begins
		// with '-'. An option with an optional argument never gets here: its value must be
		// attached with '='.
		std::string value = argv[++i];
		opt.process(&value);
	}
	else
		opt.process(nullptr);
}

// Walks a cluster of letters. In "-vofile", where v takes no argument and o does, v is processed
// alone and o gets "file" as its value. A '=' has no special meaning here: "-o=x" passes "=x".
void GetOpt::parse_short(const std::string& word, unsigned& i, unsigned argc, char** argv)
{
	for(std::string::size_type j=1; j<word.size(); ++j)
	{
		OptionImpl& opt = find_option(word[j]);
		bool last = (j+1==word.size());
		if(!last && opt.get_kind()!=NO_ARGUMENT)
		{
			std::string value = word.substr(j+1);
			opt.process(&value);
			return;
		}
		else if(last && opt.get_kind()==REQUIRED_ARGUMENT)
		{
			// The last letter has nothing attached, so a required value comes from the next word;
			// an optional one counts as not given.
			if(i+1>=argc)
				throw usage_error(std::string("-")+word[j]+" requires an argument");
			std::string value = argv[++i];
			opt.process(&value);
		}
		else
			opt.process(nullptr);
	}
}

void GetOpt::assign_arguments()
{
	std::size_t next = 0;
	for(std::size_t k=0; k<arguments.size(); ++k)
	{
		ArgumentImpl& arg = *arguments[k];
		std::size_t end;
		if(arg.is_list())
		{
			// Each argument declared after the list needs one word.
			std::size_t reserved = arguments.size()-k-1;
			// With the words a, b, c and one argument declared after the list, the list ends at
			// 3-1=2 and takes a and b. The size test keeps the unsigned subtraction from wrapping,
			// and max() keeps the end from falling behind words already dealt out.
			end = std::max(next, positional.size()>reserved ? positional.size()-reserved : 0);
		}
		else
			end = std::min(next+1, positional.size());

		// An empty range is an error only for a required argument, so a required list needs at
		// least one word. An optional one leaves its target untouched.
		if(end==next && arg.get_kind()==REQUIRED_ARGUMENT)
			throw usage_error(arg.get_name()+" is required");
		for(; next<end; ++next)
			arg.process(positional[next]);
	}
}

std::string GetOpt::get_usage(const std::string& command, bool compact) const
{
	std::string result = command;
	// The help text lists the options in a table of their own; the usage line that follows an
	// error has to spell them out, as in "[-o|--output=FILE]".
	if(compact)
		result += " [options]";
	else
	{
		for(const auto& o: options)
		{
			result += " [";
			if(o->get_short_name())
				result += std::string("-")+o->get_short_name()+"|";
			result += "--"+o->get_long_name();
			if(o->get_kind()==OPTIONAL_ARGUMENT)
				result += format("[=%s]", o->get_metavar());
			else if(o->get_kind()==REQUIRED_ARGUMENT)
				result += format("=%s", o->get_metavar());
			result += "]";
		}
	}

	for(const auto& a: arguments)
	{
		bool optional = (a->get_kind()==OPTIONAL_ARGUMENT);
		result += " ";
		if(optional)
			result += "[";
		result += format("<%s>", a->get_name());
		if(a->is_list())
			result += " ...";
		if(optional)
			result += "]";
	}

	return result;
}

std::string GetOpt::get_help() const
{
	bool any_short = std::any_of(options.begin(), options.end(), [](const std::unique_ptr<OptionImpl>& o){
		return o->get_short_name()!=0;
	});

	// switches and names run parallel to options and arguments; the output loops pair them by
	// index.
	std::vector<std::string> switches;
	for(const auto& o: options)
	{
		std::string text;
		if(o->get_short_name())
			text = std::string("-")+o->get_short_name()+", ";
		else if(any_short)
			text = "    ";
		text += "--"+o->get_long_name();
		if(o->get_kind()==OPTIONAL_ARGUMENT)
			text += "[="+o->get_metavar()+"]";
		else if(o->get_kind()==REQUIRED_ARGUMENT)
			text += "="+o->get_metavar();
		switches.push_back(text);
	}

	std::vector<std::string> names;
	for(const auto& a: arguments)
		names.push_back(format("<%s>", a->get_name()));

	std::string::size_type width = 0;
	for(const std::string& s: switches)
		width = std::max(width, s.size());
	for(const std::string& s: names)
		width = std::max(width, s.size());
	// Both tables share one column. With "-o, --output=FILE" (17 characters) as the longest entry
	// the width is 19, so "    --help" (10) is padded with 9 blanks. The lambda below copies the
	// width, so it must be final here, and at no less than two above the longest text its
	// subtraction cannot wrap.
	width += 2;

	auto line = [width](const std::string& text, const std::string& help){
		return format("  %s%s%s\n", text, std::string(width-text.size(), ' '), help);
	};

	std::string result = "Options:\n";
	for(std::size_t i=0; i<options.size(); ++i)
		result += line(switches[i], options[i]->get_help());
	if(!arguments.empty())
	{
		result += "\nArguments:\n";
		for(std::size_t i=0; i<arguments.size(); ++i)
			result += line(names[i], arguments[i]->get_help());
	}

	return result;
}

} // namespace Qor
