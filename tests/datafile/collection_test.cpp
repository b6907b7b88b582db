/*
 * Checks how a Collection finds, creates, loads and keeps named items. A request looks at the
 * stored items first, then the fallback or the type's creator and sources, and a result made by
 * the collection is stored under its name for later requests. The tests set up types and in-memory
 * sources, request items and compare objects by address to tell a kept item from a new one.
 * Failures are compared by message, followed by a check that nothing half-made stayed behind.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "datafile/dynamic_object_loader.h"
#include "datafile/exceptions.h"
#include "tests/datafile/fixture_files.h"
#include "tests/datafile/toy_items.h"
#include "tests/datafile/toy_loaders.h"

using namespace Qor::DataFile;
using QorTest::error_of;
using QorTest::Gadget;
using QorTest::Item;
using QorTest::Items;
using QorTest::Part;
using QorTest::Tool;
using QorTest::read_all;

TEST(Collection, LoadsOnFirstRequestAndKeepsTheItem)
{
	Items coll;
	coll.add_type<Part>().set_keyword("part");
	coll.add_type<Tool>().set_keyword("tool");
	BuiltinSource src;
	src.add_object("a.part", "size 3;");
	coll.add_source(src);

	Part& a = coll.get<Part>("a.part");
	EXPECT_EQ(3, a.size);
	// The source now has other data, but the stored item is neither reloaded nor replaced, so
	// references to it stay valid.
	src.add_object("a.part", "size 9;");
	EXPECT_EQ(&a, &coll.get<Part>("a.part"));
	EXPECT_EQ(&a, coll.find<Part>("a.part"));

	EXPECT_EQ("\"none.part\": no loaded collection declares it and there is no file of that name", error_of([&]{ coll.get<Part>("none.part"); }));
	EXPECT_THROW(coll.get<Part>("none.part"), Qor::key_error);
	// find() reports a missing item with a null pointer where get() throws.
	EXPECT_EQ(nullptr, coll.find<Part>("none.part"));
	// A stored item of another type is a mismatch, not a missing key.
	EXPECT_THROW(coll.get<Tool>("a.part"), Qor::type_mismatch);
}

TEST(Collection, CreatorFirstThenSourcesInOrder)
{
	Items coll;
	std::vector<std::string> asked;
	// Records each name it is asked for and makes only names starting with "made"; a null result
	// passes the request on to the sources.
	coll.add_type<Part>().set_keyword("part").set_creator([&asked](const std::string& name) {
		asked.push_back(name);
		std::unique_ptr<Part> p;
		if(name.compare(0, 4, "made")==0)
		{
			p = std::make_unique<Part>();
			p->size = 100;
		}
		return p;
	});
	BuiltinSource first;
	BuiltinSource second;
	// The creator comes first, so this block is never used and the item has size 100, not 1.
	first.add_object("made.part", "size 1;");
	first.add_object("x.part", "size 1;");
	second.add_object("x.part", "size 2;");
	second.add_object("z.part", "size 3;");
	coll.add_source(first);
	coll.add_source(second);

	EXPECT_EQ(100, coll.get<Part>("made.part").size);
	EXPECT_EQ(1, coll.get<Part>("x.part").size);
	EXPECT_EQ(3, coll.get<Part>("z.part").size);
	// Each item led to one call of the creator, including the two it declined.
	EXPECT_EQ((std::vector<std::string>{ "made.part", "x.part", "z.part" }), asked);
	// Without a type only stored items are found.
	EXPECT_EQ(nullptr, coll.find_item("other.part", nullptr));
}

TEST(Collection, ErrorsOfCreatingAndLoading)
{
	Items coll;
	// Gadget gets no creator, and although a source has a block named "g", the type cannot be
	// loaded from it either.
	auto& gadgets = coll.add_type<Gadget>();
	coll.add_type<Part>().set_keyword("part");
	BuiltinSource src;
	src.add_object("g", "serial 1;");
	src.add_object("bad.part", "size x;");
	coll.add_source(src);

	EXPECT_EQ("no creator", error_of([&]{ gadgets.create_item(coll, "g"); }));
	EXPECT_EQ("this type cannot be loaded", error_of([&]{ coll.get<Gadget>("g"); }));
	// The bare word x is read as a symbol, signature e, which the size statement does not take.
	EXPECT_EQ("bad.part:1: Qor::DataFile::invalid_signature (size e)", error_of([&]{ coll.get<Part>("bad.part"); }));

	// Nothing was stored, so the next request starts over.
	EXPECT_EQ(nullptr, coll.find_item("bad.part", nullptr));
	// Replaces the broken block, so that a request that starts over succeeds.
	src.add_object("bad.part", "size 4;");
	EXPECT_EQ(4, coll.get<Part>("bad.part").size);
}

TEST(Collection, FallbackServesOnlyWhatItHasOrCanLoad)
{
	Items fallback;
	fallback.add_type<Part>().set_keyword("part");
	// This creator makes a Gadget for any name, so finding "g" through the other collection would
	// succeed if it were consulted.
	fallback.add_type<Gadget>().set_creator([](const std::string&) { return std::make_unique<Gadget>(); });
	BuiltinSource fb_src;
	fb_src.add_object("f.part", "size 5;");
	fallback.add_source(fb_src);
	fallback.add("stored.part", std::make_unique<Part>());
	fallback.add("wrong.tool", std::make_unique<Gadget>());
	// Tool is not registered in the fallback, only in the collection that asks it.
	fallback.add("t.tool", std::make_unique<Tool>());

	Items coll;
	coll.add_type<Part>().set_keyword("part");
	coll.add_type<Gadget>();
	coll.add_type<Tool>().set_keyword("tool");
	coll.set_fallback(&fallback);

	// Loaded into the fallback and kept there.
	Part& f = coll.get<Part>("f.part");
	EXPECT_EQ(5, f.size);
	// The item belongs to the fallback alone; the asking collection stores no entry of its own and
	// hands out a reference to the fallback's object.
	EXPECT_EQ(nullptr, coll.find_item("f.part", nullptr));
	EXPECT_EQ(&f, fallback.find<Part>("f.part"));

	EXPECT_EQ(fallback.find<Part>("stored.part"), coll.find<Part>("stored.part"));
	// Only the fallback's creator could make it: not fetched.
	EXPECT_EQ(nullptr, coll.find<Gadget>("g"));
	// Stored there under another type, or under a type the fallback has not registered.
	EXPECT_EQ(nullptr, coll.find<Part>("wrong.tool"));
	EXPECT_EQ(nullptr, coll.find<Tool>("t.tool"));

	// coll already falls back to this collection, so the reverse link would make requests go round
	// in a circle. Linking a collection to itself is refused for the same reason.
	EXPECT_THROW(fallback.set_fallback(&coll), std::invalid_argument);
	EXPECT_THROW(coll.set_fallback(&coll), std::invalid_argument);
}

TEST(Collection, BaseClassRequestsChooseTypeBySuffix)
{
	Items coll;
	// Naming Item as a base makes Part a candidate for requests that ask for an Item; the suffix
	// then decides between the candidates.
	auto& parts = coll.add_type<Part>().add_suffix(".part").add_base<Item>();
	auto& tools = coll.add_type<Tool>().add_suffix(".tool").add_base<Item>();
	BuiltinSource src;
	src.add_object("a.part", "size 1;");
	src.add_object("b.tool", "weight 2;");
	src.add_object("c.other", "weight 3;");
	coll.add_source(src);

	EXPECT_EQ(&parts, coll.get_type<Item>("a.part"));
	EXPECT_EQ(&tools, coll.get_type<Item>("b.tool"));
	// The empty name matches no suffix, so the type registered later is chosen.
	EXPECT_EQ(&tools, coll.get_type<Item>(""));
	// Only one type can serve a Part, so the name's suffix does not matter.
	EXPECT_EQ(&parts, coll.get_type<Part>("b.tool"));
	EXPECT_EQ(nullptr, coll.get_type<Gadget>("a.part"));

	EXPECT_NE(nullptr, dynamic_cast<Part*>(&coll.get<Item>("a.part")));
	EXPECT_NE(nullptr, dynamic_cast<Tool*>(&coll.get<Item>("b.tool")));
	// Neither suffix matches: the type registered later.
	Tool* c = dynamic_cast<Tool*>(&coll.get<Item>("c.other"));
	ASSERT_NE(nullptr, c);
	EXPECT_EQ(3, c->weight);
	// extract() gets the object out of its holder as the base class and yields the same object.
	EXPECT_EQ(c, coll.extract<Item>(coll.get_item("c.other", nullptr)));
	// The item is stored as a Part, so this is a mismatch even though Gadget has no registered
	// type here.
	EXPECT_THROW(coll.get<Gadget>("a.part"), Qor::type_mismatch);
}

TEST(Collection, MatchName)
{
	struct Case
	{
		std::vector<std::string> suffixes;
		std::string keyword;
		std::string name;
		bool match;
	};
	// A suffix matches only with at least one character before it, so even the empty suffix
	// refuses the empty name. A keyword supplies the default suffix, "mesh" giving ".mesh", but
	// only if no suffix was added before it: with ".msh" added first, "a.mesh" does not match.
	const Case cases[] = {
		{ { ".mesh" }, "", "a.mesh", true },
		{ { ".mesh" }, "", ".mesh", false },
		{ { ".mesh" }, "", "a.mesh.bak", false },
		{ { "" }, "", "x", true },
		{ { "" }, "", "", false },
		{ { }, "", "a.mesh", false },
		{ { }, "mesh", "a.mesh", true },
		{ { }, "mesh", ".mesh", false },
		{ { ".msh" }, "mesh", "a.mesh", false },
		{ { ".msh" }, "mesh", "a.msh", true },
	};
	for(const Case& c: cases)
	{
		Items coll;
		auto& type = coll.add_type<Part>();
		for(const std::string& s: c.suffixes)
			type.add_suffix(s);
		// The keyword must come after the suffixes here, since the order decides whether the
		// default suffix is added.
		if(!c.keyword.empty())
			type.set_keyword(c.keyword);
		EXPECT_EQ(c.match, type.match_name(c.name)) << c.name;
	}

	// A suffix added after the keyword comes in addition to the default one.
	Items coll;
	auto& type = coll.add_type<Part>().set_keyword("mesh").add_suffix(".msh");
	EXPECT_TRUE(type.match_name("a.mesh"));
	EXPECT_TRUE(type.match_name("a.msh"));
}

TEST(Collection, AddRefusesTakenNamesAndNullItems)
{
	Items coll;
	coll.add_type<Gadget>();
	auto g = std::make_unique<Gadget>();
	// Kept before ownership moves into the collection, to check later that the refused second add
	// left this object in place.
	Gadget* first = g.get();
	coll.add("g", std::move(g));
	EXPECT_EQ("\"g\"", error_of([&]{ coll.add("g", std::make_unique<Gadget>()); }));
	EXPECT_EQ(first, &coll.get<Gadget>("g"));
	EXPECT_EQ("Collection::add(item)", error_of([&]{ coll.add("h", std::unique_ptr<Gadget>()); }));
	EXPECT_THROW(coll.add("h", std::unique_ptr<Gadget>()), std::invalid_argument);
}

// Notifications run in the order they were added, once the item is loaded: the first one already
// sees size 7. An exception from one of them reaches the caller and takes the item out of the
// collection again, so a failed request leaves no entry.
TEST(Collection, NotifyRunsInOrderAndAFailureRollsBack)
{
	Items coll;
	std::string log;
	coll.add_type<Part>().set_keyword("part")
		.add_notify([&log](const std::string& name, Part& p) { log += Qor::format("1:%s:%d ", name, p.size); })
		.add_notify([&log](const std::string& name, Part&) {
			// The first notification has already run for this item when the second one refuses it.
			if(name=="bad.part")
				throw std::runtime_error("refused");
			log += "2:"+name+' ';
		});
	BuiltinSource src;
	src.add_object("a.part", "size 7;");
	src.add_object("bad.part", "size 8;");
	coll.add_source(src);

	coll.get<Part>("a.part");
	EXPECT_EQ("1:a.part:7 2:a.part ", log);
	EXPECT_EQ("refused", error_of([&]{ coll.get<Part>("bad.part"); }));
	EXPECT_EQ(nullptr, coll.find_item("bad.part", nullptr));
	// Items added as a class without a type are stored without notification.
	coll.add("plain", std::make_unique<Gadget>());
	EXPECT_NE(nullptr, coll.find_item("plain", nullptr));
}

TEST(Collection, CollectionFileDeclaresItemsInline)
{
	Items coll;
	coll.add_type<Part>().set_keyword("part");
	coll.add_type<Tool>().set_keyword("tool");
	Collection::Loader loader(coll);
	EXPECT_EQ("", QorTest::load_text(loader,
		"part \"p1\" { size 1; };\n"
		"tool \"t1\" { weight 2.5; };\n"
		"part \"p2\" { needs \"p1\"; };\n"));
	EXPECT_EQ(2.5f, coll.get<Tool>("t1").weight);
	EXPECT_EQ(&coll.get<Part>("p1"), coll.get<Part>("p2").needs);

	const std::pair<const char*, const char*> errors[] = {
		{ "part \"\" { size 1; };", "t:1: Qor::invalid_state (missing name)" },
		{ "\npart \"p1\" { size 5; };", "t:2: Qor::key_error (\"p1\")" },
		{ "part \"p3\" { size x; };", "t:1: Qor::DataFile::invalid_signature (size e)" },
		{ "part \"p4\" { needs \"nowhere\"; };", "t:1: Qor::key_error (\"nowhere\": no loaded collection declares it and there is no file of that name)" },
	};
	for(const auto& e: errors)
	{
		// Each case gets a fresh loader, but they share the collection, which is why declaring p1
		// again is an error.
		Collection::Loader ldr(coll);
		EXPECT_EQ(e.second, QorTest::load_text(ldr, e.first)) << e.first;
	}
	// The refused declaration left the first p1 alone: its size is still 1, not 5.
	EXPECT_EQ(1, coll.get<Part>("p1").size);
	EXPECT_EQ(nullptr, coll.find_item("p3", nullptr));
	EXPECT_EQ(nullptr, coll.find_item("p4", nullptr));
}

TEST(Collection, LaterTypeWithTheSameKeywordServesCollectionFiles)
{
	Items coll;
	coll.add_type<Part>().set_keyword("thing");
	// Takes over the keyword from Part, so the declaration below makes a Tool; if it made a Part,
	// the request for a Tool would fail.
	coll.add_type<Tool>().set_keyword("thing");
	Collection::Loader loader(coll);
	EXPECT_EQ("", QorTest::load_text(loader, "thing \"x\" { weight 1; };"));
	EXPECT_EQ(1.0f, coll.get<Tool>("x").weight);
}

TEST(Collection, ItemsReferringToEachOtherAreACycle)
{
	Items coll;
	coll.add_type<Part>().set_keyword("part");
	BuiltinSource src;
	src.add_object("a.part", "needs \"b.part\";");
	src.add_object("b.part", "needs \"a.part\";");
	src.add_object("self.part", "size 1; needs \"self.part\";");
	src.add_object("c.part", "needs \"a.part\";");
	coll.add_source(src);

	// Loading a.part requests b.part, whose own request for a.part finds that one still being
	// loaded. The error therefore arises in b.part, and a.part is added as the place that referred
	// to it.
	EXPECT_EQ("b.part:1: std::runtime_error (circular reference: a.part -> b.part -> a.part)\na.part:1: Referenced here",
		error_of([&]{ coll.get<Part>("a.part"); }));
	EXPECT_EQ("self.part:1: std::runtime_error (circular reference: self.part -> self.part)",
		error_of([&]{ coll.get<Part>("self.part"); }));
	// c.part leads into the circle without belonging to it, so the message is only searched for
	// the circle itself.
	EXPECT_NE(std::string::npos, error_of([&]{ coll.get<Part>("c.part"); }).find("a.part -> b.part -> a.part"));
	// Every item of a failed chain is gone, including those whose loading had begun before the
	// circle was found.
	for(const char* name: { "a.part", "b.part", "c.part", "self.part" })
		EXPECT_EQ(nullptr, coll.find_item(name, nullptr)) << name;

	// An inline item that names itself.
	Collection::Loader loader(coll);
	EXPECT_EQ("t:1: std::runtime_error (circular reference: me -> me)",
		QorTest::load_text(loader, "part \"me\" { needs \"me\"; };"));
}

// Raw access uses the sources without any item type: the first source that has the name wins, and
// a name unknown to all gives null.
TEST(Collection, OpenRawAsksSourcesInOrder)
{
	Items coll;
	BuiltinSource first;
	BuiltinSource second;
	first.add_object("x", "one");
	second.add_object("x", "two");
	second.add_object("y", "three");
	coll.add_source(first);
	coll.add_source(second);

	EXPECT_EQ("one", read_all(*coll.open_raw("x")));
	EXPECT_EQ("three", read_all(*coll.open_raw("y")));
	EXPECT_EQ(nullptr, coll.open_raw("z"));
}

TEST(Collection, LoadAndGatherItems)
{
	Items coll;
	auto& parts = coll.add_type<Part>().set_keyword("part").set_creator([](const std::string& name) {
		std::unique_ptr<Part> p;
		// Makes this one name and returns null for the rest, which are then loaded from the
		// sources.
		if(name=="made.part")
			p = std::make_unique<Part>();
		return p;
	});
	BuiltinSource first;
	BuiltinSource second;
	first.add_object("b.part", "size 2;");
	first.add_object("made.part", "size 5;");
	// Does not match the suffix of Part and must not appear among the gathered names.
	first.add_object("t.tool", "weight 1;");
	second.add_object("b.part", "size 3;");
	second.add_object("a.part", "size 1;");
	coll.add_source(first);
	coll.add_source(second);
	coll.add("s.part", std::make_unique<Part>());
	coll.add("g", std::make_unique<Gadget>());

	std::vector<std::string> names;
	std::vector<const Qor::Variant*> holders;
	// Gathers without loading: the stored item comes first, then the loadable names in order, with
	// b.part listed once although both sources have it. Only the stored item has a holder to
	// return, hence four names but one holder.
	coll.gather_items(&holders, &names, parts, true);
	EXPECT_EQ((std::vector<std::string>{ "s.part", "a.part", "b.part", "made.part" }), names);
	ASSERT_EQ(1u, holders.size());
	EXPECT_EQ(&coll.get_item("s.part", nullptr), holders[0]);

	coll.load_items(parts);
	// The first source with the name wins, so the size is 2 and not 3.
	EXPECT_EQ(2, coll.get<Part>("b.part").size);
	EXPECT_EQ(1, coll.get<Part>("a.part").size);
	// The creator made this item with the default size; the source's block with size 5 was not
	// used.
	EXPECT_EQ(0, coll.get<Part>("made.part").size);
	names.clear();
	// No holders are wanted, so null is passed. All four items are stored by now and come out in
	// one common order, with s.part last instead of first.
	coll.gather_items(nullptr, &names, parts, false);
	EXPECT_EQ((std::vector<std::string>{ "a.part", "b.part", "made.part", "s.part" }), names);
}

namespace {

// Loads an Item whose concrete class is named in the data by a type statement; the registry maps
// that word to the class.
class ItemLoader: public DynamicObjectLoader<Item, Items>
{
public:
	explicit ItemLoader(Items& c): DynamicObjectLoader<Item, Items>(&c) { }

protected:
	const TypeRegistry& get_type_registry() const override
	{
		static TypeRegistry registry;
		// The comma expression registers Part and yields true. As the initializer of a static
		// variable it runs on the first call only, which matters because a registry refuses the
		// same keyword twice.
		static bool registered = (registry.add_type<Part>("part"), true);
		(void)registered;
		return registry;
	}
};

} // namespace

TEST(Collection, TakesObjectsOfDynamicLoaders)
{
	Items coll;
	std::string notified;
	// Without a keyword or suffix the type can still take objects handed over by a loader; naming
	// the base makes the later request for an Item possible.
	coll.add_type<Part>().add_base<Item>().add_notify([&notified](const std::string& name, Part&) { notified = name; });
	coll.add("base.part", std::make_unique<Part>());
	ItemLoader loader(coll);
	// The type statement comes first, as size and needs are loaded into the object it selects.
	EXPECT_EQ("", QorTest::load_text(loader, "type part; size 6; needs \"base.part\";"));
	// Moves the finished object into the collection under the given name. It is stored as the Part
	// it really is, although the loader works with Item, so the notification for Part runs.
	loader.store_object(coll, "dyn");
	EXPECT_EQ("dyn", notified);
	Part& p = coll.get<Part>("dyn");
	EXPECT_EQ(6, p.size);
	EXPECT_EQ(&coll.get<Part>("base.part"), p.needs);
	// A request by the base class reaches the same object.
	EXPECT_EQ(&p, &coll.get<Item>("dyn"));
}
