#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "datafile/collection_item_type.h"
#include "core/fs/dir.h"
#include "core/io/exceptions.h"
#include "core/io/seekable.h"
#include "datafile/exceptions.h"
#include "demoscene/resources.h"
#include "gl/render/camera.h"
#include "tests/demoscene/scratch_dir.h"

using Qor::DemoScene::Resources;

namespace {

// Runs each test in a directory of its own: the resources read "data" and the pack from the
// working directory.
class ResourcesTest: public testing::Test
{
protected:
	QorTest::ScratchDir dir;
	Qor::FS::Path old_cwd = Qor::FS::getcwd();

	void SetUp() override { Qor::FS::chdir(dir.path()); }
	void TearDown() override { Qor::FS::chdir(old_cwd); }

	std::string read_raw(Resources& r, const std::string& name)
	{
		std::unique_ptr<Qor::IO::Seekable> in = r.open_raw(name);
		if(!in)
			return "(none)";
		std::string result;
		char buf[256];
		while(std::size_t n = in->read(buf, sizeof(buf)))
			result.append(buf, n);
		return result;
	}
};

const char camera_file[] = "camera \"wide.camera\"\n{\n\tfield_of_view 90;\n};\n";

} // namespace

TEST_F(ResourcesTest, DataWithoutCollectionFilesServesFilesAndIgnoresPack)
{
	dir.write("data/notes.txt", "hello");
	// A pack that would fail to open if it were read.
	dir.write("lp6.qdp", "not a pack");
	Resources r("lp6.qdp");
	EXPECT_EQ(read_raw(r, "notes.txt"), "hello");
}

TEST_F(ResourcesTest, BuiltinFilesWinOverData)
{
	dir.write("data/ui.glsl", "not the built-in");
	dir.write("data/linear.samp", "filter NEAREST;\n");
	Resources r("lp6.qdp");
	EXPECT_EQ(read_raw(r, "ui.glsl"), read_raw(Resources::get_global(), "ui.glsl"));
	EXPECT_EQ(read_raw(r, "linear.samp"), "filter LINEAR;\nwrap REPEAT;\n");
	Resources::release_global();
}

TEST_F(ResourcesTest, ReadsOnlyNamesEndingInQdc)
{
	dir.write("data/a.qdc", camera_file);
	dir.write("data/x.qdc.bak", "this is { not valid");
	dir.write("data/qdc", "neither {");
	Resources r("lp6.qdp");
	EXPECT_NEAR(r.get<Qor::GL::Camera>("wide.camera").get_field_of_view(), M_PI/2, 1e-6);
}

TEST_F(ResourcesTest, DamagedCollectionFileNamesFileAndLine)
{
	dir.write("data/bad.qdc", "camera \"c.camera\"\n{\n\tfield_of_view \"wide\";\n};\n");
	try
	{
		Resources r("lp6.qdp");
		FAIL() << "accepted";
	}
	catch(const Qor::DataFile::data_error& e)
	{
		EXPECT_NE(std::string(e.what()).find("data/bad.qdc:3: "), std::string::npos) << e.what();
	}
}

TEST_F(ResourcesTest, NeitherDataNorPack)
{
	try
	{
		Resources r("lp6.qdp");
		FAIL() << "accepted";
	}
	catch(const Qor::IO::file_not_found& e)
	{
		EXPECT_STREQ(e.what(), "lp6.qdp");
	}
}

TEST_F(ResourcesTest, UiTextResources)
{
	Resources r;
	EXPECT_THROW({
		try { r.get_ui_font(); }
		catch(const std::runtime_error& e) { EXPECT_STREQ(e.what(), "no ui font"); throw; }
	}, std::runtime_error);
	EXPECT_THROW({
		try { r.get_ui_text_technique(); }
		catch(const std::runtime_error& e) { EXPECT_STREQ(e.what(), "no ui text technique"); throw; }
	}, std::runtime_error);
}

TEST_F(ResourcesTest, GlobalInstanceLivesUntilReleased)
{
	Resources& g = Resources::get_global();
	EXPECT_EQ(&Resources::get_global(), &g);
	EXPECT_EQ(&Resources::get_builtins(), &Resources::get_builtins());
	Resources::release_global();
	// A new one after the release: the post-processors of a later run still find it.
	Resources& again = Resources::get_global();
	EXPECT_EQ(&Resources::get_global(), &again);
	Resources::release_global();
}

// exit() inside a run destroys the launcher among the exit-time destructors, and with it comes
// the release of the global instance: after the instance's own static, whatever their order.  An
// item of the instance tells whether the instance was destroyed by that release or before it,
// whether or not touching the destroyed holder happens to crash.
TEST(ResourcesExitTest, GlobalReleasedByAnExitTimeDestructor)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT({
		static bool releasing = false;
		static bool released = false;
		struct Canary
		{
			~Canary()
			{
				if(!releasing)
				{
					std::fputs("the global instance was destroyed before its release\n", stderr);
					std::_Exit(3);
				}
				released = true;
			}
		};
		static struct Releaser
		{
			~Releaser()
			{
				releasing = true;
				Resources::release_global();
				if(!released)
				{
					std::fputs("the release left the global instance alive\n", stderr);
					std::_Exit(4);
				}
			}
		} releaser;
		Resources::get_global().add("canary", std::make_unique<Canary>());
		std::exit(0);
	}, testing::ExitedWithCode(0), "");
}
