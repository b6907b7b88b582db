#ifndef QOR_CORE_GET_OPT_H
#define QOR_CORE_GET_OPT_H

#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include "core/lexical_cast.h"
#include "core/non_copyable.h"

namespace Qor {

/**
Command-line parser.  Options have a mandatory long name, an optional one-letter short name and
an argument kind; positional arguments have a name.  Parsing writes converted values into the
targets and raises usage_error with a ready-made usage or help text for a wrong command line or
for --help.
*/
class GetOpt: private NonCopyable
{
public:
	enum ArgType
	{
		NO_ARGUMENT,
		OPTIONAL_ARGUMENT,
		REQUIRED_ARGUMENT
	};

	class Option
	{
	protected:
		Option() = default;

	public:
		virtual ~Option() = default;

		virtual Option& set_help(const std::string& help) = 0;
		/// The metavar stands for the value in usage and help texts.
		virtual Option& set_help(const std::string& help, const std::string& metavar) = 0;
		/// The counter receives the option's count each time the option is seen.
		virtual Option& set_counter(unsigned& counter) = 0;
		virtual unsigned get_count() const = 0;
	};

	class Argument
	{
	protected:
		Argument() = default;

	public:
		virtual ~Argument() = default;

		virtual Argument& set_help(const std::string& help) = 0;
	};

	/// Where the value of an option or argument goes.
	class Store
	{
	protected:
		Store() = default;

	public:
		virtual ~Store() = default;

		virtual std::unique_ptr<Store> clone() const = 0;
		/// A list store takes one value per occurrence.
		virtual bool is_list() const = 0;
		/// Given without a value.
		virtual void store() = 0;
		virtual void store(const std::string& text) = 0;
	};

	/// Stores into one variable; a bool becomes true when given without a value.
	template<typename T>
	class SimpleStore: public Store
	{
	private:
		T& target;

	public:
		explicit SimpleStore(T& t): target(t) { }

		std::unique_ptr<Store> clone() const override { return std::make_unique<SimpleStore>(target); }
		bool is_list() const override { return false; }

		void store() override
		{
			if constexpr(std::is_same_v<T, bool>)
				target = true;
		}

		void store(const std::string& text) override
		{
			if constexpr(std::is_same_v<T, std::string>)
				target = text;
			else
				target = lexical_cast<T>(text);
		}
	};

private:
	class OptionImpl;
	class ArgumentImpl;

	bool help = false;
	std::vector<std::unique_ptr<OptionImpl>> options;
	std::vector<std::unique_ptr<ArgumentImpl>> arguments;
	std::vector<std::string> positional;

public:
	/// Declares the built-in --help.
	GetOpt();
	~GetOpt();

	/// Replaces any option with the same short or long name; the new one goes last.
	Option& add_option(char short_name, const std::string& long_name, const Store& store, ArgType kind);

	template<typename T>
	Option& add_option(char short_name, const std::string& long_name, T& target, ArgType kind)
	{ return add_option(short_name, long_name, SimpleStore<T>(target), kind); }

	Argument& add_argument(const std::string& name, const Store& store, ArgType kind);

	template<typename T>
	Argument& add_argument(const std::string& name, T& target, ArgType kind)
	{ return add_argument(name, SimpleStore<T>(target), kind); }

	/// Parses argv[1] to argv[argc-1]; argv[0] names the command in the texts.
	void operator()(unsigned argc, char** argv);

	std::string get_usage(const std::string& command, bool compact) const;
	/// The table of options and arguments with their help texts.
	std::string get_help() const;

private:
	void parse_words(unsigned argc, char** argv);
	void parse_long(const std::string& word, unsigned& i, unsigned argc, char** argv);
	void parse_short(const std::string& word, unsigned& i, unsigned argc, char** argv);
	void assign_arguments();
	OptionImpl& find_option(char short_name) const;
	OptionImpl& find_option(const std::string& long_name) const;
};

} // namespace Qor

#endif
