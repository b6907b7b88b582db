/*
 * Runs object loaders over short statement texts and compares the stored values, the error text
 * and a trace of the calls with what is expected. load_text() gives back the error message, empty
 * on success, while the loaders append what ran to Thing::log, so one string shows the actions and
 * their order between init() and finish(). Thing::Loader shares one static action table between
 * its instances; ExtraLoader, Includer and Base::Loader register theirs per object in the
 * constructor. The later tests combine loaders: auxiliary ones, one file loading another, a loader
 * derived from another, and one that picks the object's type from a statement.
 */
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/format.h"
#include "datafile/collection_object_loader.h"
#include "datafile/derived_object_loader.h"
#include "datafile/dynamic_object_loader.h"
#include "datafile/exceptions.h"
#include "datafile/object_loader.h"
#include "tests/datafile/toy_loaders.h"

using namespace Qor::DataFile;
using QorTest::load_text;
using QorTest::Shape;
using QorTest::ToyCollection;

namespace {

/// Accepts any arguments; the base action's signature is "*".
class AnyAction: public LoaderAction
{
public:
	// Defined after Thing, because the body needs the complete Thing::Loader.
	void execute(Loader& ldr, const Statement& st) const override;
};

struct Thing
{
	int count = 0;
	unsigned mask = 0;
	float scale = 0;
	std::string name;
	bool flag = false;
	Shape shape = Shape::ROUND;
	Thing* other = nullptr;
	float x = 0;
	float y = 0;
	// Trace of the calls in the order they ran. Each entry ends in a space, so expected strings
	// can be joined by plain concatenation.
	std::string log;

	class Loader: public CollectionObjectLoader<Thing, ToyCollection>
	{
	public:
		// Counts how often the shared table was filled. It is static and never reset, so the
		// expected value of 1 holds whether or not other tests have created loaders before.
		static int init_actions_calls;
		std::vector<Loader*> extra_auxiliary;

		// A null collection is accepted here; the lack of one shows up when an action such as
		// "other" has to look up an object.
		explicit Loader(Thing& t, ToyCollection* c = nullptr):
			CollectionObjectLoader<Thing, ToyCollection>(t, c)
		{
			// One table for all instances, filled through init_actions() on first use. The virtual
			// call comes from this constructor, so it reaches this class's init_actions() even if
			// a further class derives from Loader.
			static ActionMap shared_actions;
			set_actions(shared_actions);
		}

	private:
		// Entries under the same keyword with different signatures are alternatives, chosen by the
		// arguments: "pick 1" goes to pick_int() and "pick 1.5" to pick_float().
		void init_actions() override
		{
			++init_actions_calls;
			add("reset", &Loader::reset);
			add("count", &Thing::count);
			add("mask", &Thing::mask);
			add("scale", &Thing::scale);
			add("name", &Thing::name);
			add("flag", &Thing::flag);
			add("shape", &Thing::shape);
			// The statement gives a name, which is looked up in the collection and stored as a
			// pointer to the object found there.
			add("other", &Thing::other);
			// One argument per member, in this order: "position 1 2.5" sets x to 1 and y to 2.5.
			add("position", &Thing::x, &Thing::y);
			add("values", &Loader::values);
			add("label", &Loader::label);
			// The member pointer is bound at registration and passed ahead of the statement's
			// arguments, so "set 4" calls set_member(&Thing::x, 4).
			add("set", &Loader::set_member, &Thing::x);
			add("pick", &Loader::pick_int);
			add("pick", &Loader::pick_float);
			add("mix", new AnyAction);
			add("mix", &Loader::values);
			// Both functions take no arguments, so the signatures are equal and the later
			// registration replaces the earlier: "dup;" logs "second".
			add("dup", &Loader::reset);
			add("dup", &Loader::second_reset);
			add("child", &Loader::child);
			add("fail", &Loader::fail);
			add("source", &Loader::source);
		}

		void init() override { obj.log += "init "; }
		// Also called when a statement has failed, with ok false; the trace then ends in "abort"
		// instead of "finish".
		void finish(bool ok) override { obj.log += (ok ? "finish " : "abort "); }

		void reset() { obj.log += "reset "; }
		void second_reset() { obj.log += "second "; }
		// Takes any number of values, none included, and accepts integers as floats: "values 1
		// 2.5" logs "f* 1 2.5".
		void values(const std::vector<float>& v)
		{
			obj.log += "f*";
			for(float f: v)
				obj.log += Qor::format(" %g", f);
			obj.log += ' ';
		}
		void label(const std::string& s, int n) { obj.log += Qor::format("label %s %d ", s, n); }
		void set_member(float Thing::*member, float value) { obj.*member = value; }
		void pick_int(long v) { obj.log += Qor::format("pick-i %d ", v); }
		void pick_float(float v) { obj.log += Qor::format("pick-f %g ", v); }
		// Loads the block of the current statement into a fresh Thing with its own loader. The
		// inner init and finish go to c.log, which is copied into the outer log in brackets. If a
		// statement in the block fails, the exception leaves before anything is logged here.
		void child()
		{
			Thing c;
			Loader ldr(c);
			load_sub(ldr);
			obj.log += Qor::format("child %d [%s] ", c.count, c.log);
		}
		void fail() { throw std::runtime_error("boom"); }
		void source() { obj.log += get_source()+' '+get_statement().keyword+' '; }
	};
};

int Thing::Loader::init_actions_calls = 0;

// Logs the argument types instead of the values: "mix 1 2" gives "* ii". The cast to a reference
// throws std::bad_cast if the action is ever registered with a loader of another class.
void AnyAction::execute(Loader& ldr, const Statement& st) const
{
	dynamic_cast<Thing::Loader&>(ldr).get_object().log += "* "+st.get_signature()+' ';
}

/// Keywords of its own, per loader object.
class ExtraLoader: public ObjectLoader<Thing>
{
public:
	// Its "pick" takes a string, which complements the integer and float versions of Thing::Loader
	// when the two are used together.
	explicit ExtraLoader(Thing& t): ObjectLoader<Thing>(t)
	{
		add("extra", &ExtraLoader::extra);
		add("pick", &ExtraLoader::pick_string);
	}

private:
	void init() override { obj.log += "extra-init "; }
	void finish(bool ok) override { obj.log += (ok ? "extra-finish " : "extra-abort "); }
	void extra(int n) { obj.log += Qor::format("extra %d ", n); }
	void pick_string(const std::string& s) { obj.log += "pick-s "+s+' '; }
};

// An empty error means the text must load. The log leaves out the opening and closing entries,
// which Dispatch adds; the dynamic loader test compares the error alone.
struct LoadCase
{
	const char* input;
	const char* log;
	const char* error;
};

} // namespace

TEST(Loader, Dispatch)
{
	// In the "mix" case, integers tie and go to "*", while 1.0 2.0 and the empty argument list go
	// to "f*". A string fits "*" alone.
	const LoadCase cases[] =
	{
		{ "reset;", "reset ", "" },
		{ "pick 1; pick 1.5; pick -2;", "pick-i 1 pick-f 1.5 pick-i -2 ", "" },
		{ "values; values 1 2.5; values 1.5 -2.5;", "f* f* 1 2.5 f* 1.5 -2.5 ", "" },
		// "*" and "f*" both score 1 for integers; "*" sorts first.
		{ "mix 1 2; mix 1.0 2.0; mix; mix \"s\" x;", "* ii f* 1 2 f* * se ", "" },
		{ "label \"a\" 3;", "label a 3 ", "" },
		{ "dup;", "second ", "" },
		{ "child { count 5; reset; }; reset;", "child 5 [init reset finish ] reset ", "" },
		{ "source;", "t source ", "" },
		{ "bogus 1;", "", "t:1: Qor::DataFile::unknown_keyword (bogus)" },
		{ "reset;\nreset 1;", "reset ", "t:2: Qor::DataFile::invalid_signature (reset i)" },
		{ "label;", "", "t:1: Qor::DataFile::invalid_signature (label )" },
		{ "values 1 \"x\";", "", "t:1: Qor::DataFile::invalid_signature (values is)" },
		{ "count 1.5;", "", "t:1: Qor::DataFile::invalid_signature (count f)" },
		{ "shape OVAL;", "", "t:1: Qor::lexical_error (conversion of 'OVAL' to Shape)" },
		{ "\n\nfail;", "", "t:3: std::runtime_error (boom)" },
		{ "child { reset; bogus; };", "", "t:1: Qor::DataFile::unknown_keyword (bogus)" },
		{ "reset; {", "reset ", "t:1: Qor::DataFile::syntax_error (at '{')" },
		// A truncated block is an error of the file, not a statement that is short of its end.
		{ "child {\n ", "", "t:2: Qor::DataFile::syntax_error (at end of input)" },
		{ "child { count 5;\n reset", "", "t:2: Qor::DataFile::syntax_error (at end of input)" },
		{ "reset;\nchild { count 5; }", "reset child 5 [init finish ] ", "" },
	};
	for(const LoadCase& c: cases)
	{
		// A new object and loader per case, so no trace carries over from the case before.
		Thing t;
		Thing::Loader ldr(t);
		std::string error = load_text(ldr, c.input);
		EXPECT_EQ(c.error, error) << "input: " << c.input;
		// The closing entry follows the error actually returned, so a wrong message does not cause
		// a second, misleading mismatch in the log.
		if(error.empty())
			EXPECT_EQ(std::string("init ")+c.log+"finish ", t.log) << "input: " << c.input;
		else
			EXPECT_EQ(std::string("init ")+c.log+"abort ", t.log) << "input: " << c.input;
	}
}

TEST(Loader, StoredValues)
{
	ToyCollection coll;
	auto target = std::make_unique<Thing>();
	// Taken before the move; the object stays at its address when ownership passes to the
	// collection.
	Thing* target_ptr = target.get();
	coll.add("target", std::move(target));

	Thing t;
	Thing::Loader ldr(t, &coll);
	// 4294967295 is the largest 32-bit unsigned value and would not fit the int member. "set 4"
	// comes after "position" and overwrites x, while y keeps 2.5.
	EXPECT_EQ("", load_text(ldr, "count 7; mask 4294967295; scale 2; name \"n\"; flag true; shape SQUARE;"
		"position 1 2.5; other \"target\"; set 4;"));
	EXPECT_EQ(7, t.count);
	EXPECT_EQ(4294967295u, t.mask);
	EXPECT_EQ(2.0f, t.scale);
	EXPECT_EQ("n", t.name);
	EXPECT_TRUE(t.flag);
	EXPECT_EQ(Shape::SQUARE, t.shape);
	EXPECT_EQ(4.0f, t.x);
	EXPECT_EQ(2.5f, t.y);
	EXPECT_EQ(target_ptr, t.other);

	// The same loader can be used for another text; its line count starts over.
	EXPECT_EQ("t:1: Qor::key_error (\"missing\")", load_text(ldr, "other \"missing\";"));

	Thing u;
	Thing::Loader no_coll(u);
	EXPECT_EQ("t:1: Qor::DataFile::no_collection ((anonymous namespace)::Thing)", load_text(no_coll, "other \"target\";"));
}

TEST(Loader, ActionTables)
{
	Thing t1, t2;
	Thing::Loader l1(t1);
	Thing::Loader l2(t2);
	EXPECT_EQ(1, Thing::Loader::init_actions_calls);

	// An own table first, then a shared one.
	class Late: public ObjectLoader<Thing>
	{
	public:
		explicit Late(Thing& t): ObjectLoader<Thing>(t)
		{
			add("x", &Thing::x);
			static ActionMap shared;
			set_actions(shared);
		}
	};
	try
	{
		// The constructor itself must throw, since a loader that already has actions of its own
		// cannot switch to a shared table.
		Late late(t1);
		ADD_FAILURE() << "no error";
	}
	catch(const std::logic_error& e)
	{
		EXPECT_STREQ("actions already set", e.what());
	}

	class Empty: public ObjectLoader<Thing>
	{
	public:
		explicit Empty(Thing& t): ObjectLoader<Thing>(t) { }
	};
	Empty empty(t1);
	// Constructing a loader without actions is allowed; loading is what fails, and the message has
	// no source and line because it belongs to no statement.
	EXPECT_EQ("no actions", load_text(empty, "x;"));
	try
	{
		// A current statement exists while an action runs, not after load_text() has returned.
		empty.get_statement();
		ADD_FAILURE() << "no error";
	}
	catch(const std::logic_error& e)
	{
		EXPECT_STREQ("no current statement", e.what());
	}
}

TEST(Loader, AuxiliaryLoaders)
{
	Thing t;
	Thing::Loader ldr(t);
	ExtraLoader extra(t);
	// Both loaders refer to the same Thing, so their entries land in one log and show that the
	// main loader's init and finish come first.
	ldr.add_auxiliary_loader(extra);
	// "pick" with a string fits none of the main loader's actions.
	EXPECT_EQ("", load_text(ldr, "extra 3; pick \"a\"; pick 2; reset;"));
	EXPECT_EQ("init extra-init extra 3 pick-s a pick-i 2 reset finish extra-finish ", t.log);

	t.log.clear();
	// Run by itself, the auxiliary loader knows just its own keywords and calls its own init and
	// finish.
	EXPECT_EQ("t:1: Qor::DataFile::unknown_keyword (other)", load_text(extra, "extra 1; other;"));
	EXPECT_EQ("extra-init extra 1 extra-abort ", t.log);

	// A keyword of an auxiliary loader with arguments that fit none of its actions.
	EXPECT_EQ("t:1: Qor::DataFile::invalid_signature (extra s)", load_text(ldr, "extra \"s\";"));
	EXPECT_EQ("t:1: Qor::DataFile::unknown_keyword (bogus)", load_text(ldr, "bogus;"));
	// A huge keyword is cut to its first 64 bytes in the message, followed by its full size.
	EXPECT_EQ("t:1: Qor::DataFile::unknown_keyword ("+std::string(64, 'w')+"... (100000 bytes))", load_text(ldr, std::string(100000, 'w')+";"));
}

TEST(Loader, ReferencedFromAnotherFile)
{
	// An action that loads another file, as collections do for items that statements name.
	class Includer: public ObjectLoader<Thing>
	{
	public:
		explicit Includer(Thing& t): ObjectLoader<Thing>(t) { add("include", &Includer::include); }

	private:
		// "inner" names a text whose second line fails; any other name gives a text that includes
		// "inner". So "middle" makes a chain of three sources, and each level outside the failing
		// one adds a "Referenced here" line with its own position.
		void include(const std::string& name)
		{
			std::string text = (name=="inner" ? "reset;\nbogus;" : "include \"inner\";");
			Qor::IO::Memory mem(text.data(), text.size());
			Parser parser(mem, name);
			Thing inner;
			if(name=="inner")
			{
				Thing::Loader ldr(inner);
				ldr.load(parser);
			}
			else
			{
				Includer ldr(inner);
				ldr.load(parser);
			}
		}
	};

	Thing t;
	Includer ldr(t);
	EXPECT_EQ("inner:2: Qor::DataFile::unknown_keyword (bogus)\nouter:3: Referenced here",
		load_text(ldr, "\n\ninclude \"inner\";", "outer"));
	EXPECT_EQ("inner:2: Qor::DataFile::unknown_keyword (bogus)\nmiddle:1: Referenced here\nouter:2: Referenced here",
		load_text(ldr, "\ninclude \"middle\";", "outer"));
}

namespace {

struct Base
{
	int a = 0;

	class Loader: public ObjectLoader<Base>
	{
	public:
		explicit Loader(Base& b, int first = 0): ObjectLoader<Base>(b)
		{
			// Set during construction, so a test can tell a forwarded constructor argument from a
			// value that was loaded.
			b.a = first;
			add("a", &Base::a);
		}
	};
};

struct Derived: Base
{
	int b = 0;

	class Loader: public DerivedObjectLoader<Derived, Base::Loader>
	{
	public:
		// The 9 is passed on to the constructor of Base::Loader as its second argument.
		explicit Loader(Derived& d): DerivedObjectLoader<Derived, Base::Loader>(d, 9)
		{
			add("b", &Derived::b);
			add("both", &Loader::both);
		}

	private:
		// get_object() gives the Derived here, so the inherited member and the new one can both be
		// set.
		void both(int v) { get_object().a = v; get_object().b = v; }
	};
};

} // namespace

TEST(Loader, DerivedObjectLoader)
{
	Derived d;
	Derived::Loader ldr(d);
	EXPECT_EQ(9, d.a);
	EXPECT_EQ("", load_text(ldr, "b 2;"));
	EXPECT_EQ(9, d.a);
	EXPECT_EQ(2, d.b);
	// Statements of the base and the derived loader run in text order: a becomes 1, then 5, then
	// 3, while b keeps the 5 from "both".
	EXPECT_EQ("", load_text(ldr, "a 1; both 5; a 3;"));
	EXPECT_EQ(3, d.a);
	EXPECT_EQ(5, d.b);
}

namespace {

struct Animal
{
	virtual ~Animal() = default;
};

struct Dog: Animal
{
	int legs = 0;

	class Loader: public CollectionObjectLoader<Dog, ToyCollection>
	{
	public:
		// Needs a collection by reference, so a dynamic loader that has none cannot create this
		// loader and reports no_collection.
		Loader(Dog& d, ToyCollection& c): CollectionObjectLoader<Dog, ToyCollection>(d, c) { add("legs", &Dog::legs); }
	};
};

struct Fish: Animal
{
	float depth = 0;

	class Loader: public CollectionObjectLoader<Fish, ToyCollection>
	{
	public:
		Loader(Fish& f, ToyCollection& c): CollectionObjectLoader<Fish, ToyCollection>(f, c) { add("depth", &Fish::depth); }
	};
};

class AnimalLoader: public DynamicObjectLoader<Animal, ToyCollection>
{
public:
	explicit AnimalLoader(ToyCollection* c): DynamicObjectLoader<Animal, ToyCollection>(c) { }

protected:
	const TypeRegistry& get_type_registry() const override
	{
		static TypeRegistry registry;
		// The comma expression registers both types and ends in true to give the variable a value.
		// As a static initializer it runs once, however often the function is called.
		static bool registered = (registry.add_type<Dog>("dog"), registry.add_type<Fish>("fish"), true);
		(void)registered;
		return registry;
	}
};

} // namespace

TEST(Loader, DynamicObjectLoader)
{
	ToyCollection coll;
	{
		AnimalLoader ldr(&coll);
		EXPECT_EQ("", load_text(ldr, "type dog; legs 4;"));
		ldr.store_object(coll, "rex");
		EXPECT_EQ(4, coll.get<Dog>("rex").legs);
		// Storing hands the object over, so one loader can store one object; a second attempt
		// throws.
		EXPECT_THROW(ldr.store_object(coll, "again"), std::logic_error);
	}
	{
		AnimalLoader ldr(&coll);
		EXPECT_EQ("", load_text(ldr, "type fish; depth 2;"));
		ldr.store_object(coll, "nemo");
		EXPECT_EQ(2.0f, coll.get<Fish>("nemo").depth);
	}

	const LoadCase errors[] =
	{
		{ "type cat;", "", "t:1: Qor::key_error (\"cat\")" },
		{ "type dog;\ntype fish;", "", "t:2: std::logic_error (duplicate type statement)" },
		{ "legs 4;", "", "t:1: Qor::DataFile::unknown_keyword (legs)" },
		{ "type fish; legs 4;", "", "t:1: Qor::DataFile::unknown_keyword (legs)" },
	};
	for(const LoadCase& c: errors)
	{
		AnimalLoader ldr(&coll);
		EXPECT_EQ(c.error, load_text(ldr, c.input)) << "input: " << c.input;
	}

	// The null collection goes unnoticed until the "type" statement. As that fails, no object
	// exists and store_object() has nothing to store.
	AnimalLoader without(nullptr);
	EXPECT_EQ("t:1: Qor::DataFile::no_collection ((anonymous namespace)::Dog)", load_text(without, "type dog;"));
	try
	{
		without.store_object(coll, "x");
		ADD_FAILURE() << "no error";
	}
	catch(const std::logic_error& e)
	{
		EXPECT_STREQ("no store function", e.what());
	}
}
