#include "core/environment.h"
#include "core/exceptions.h"
#include "core/fs/system_dirs.h"
#include "tests/core/fs/temp_dir.h"

using namespace Qor::FS;

using SystemDirsTest = TempDirTest;

TEST_F(SystemDirsTest, BinDir)
{
	make_dir("bin");
	make_dir("real");
	make_file("real/prog");
	make_link("../real/prog", "bin/prog");
	make_file("here");

	// The directory of the link's final target.
	EXPECT_EQ(Path(dir+"/real"), get_bin_dir(dir+"/bin/prog"));
	EXPECT_EQ(Path(dir+"/real"), get_bin_dir("bin/prog"));

	const Path& local = get_bin_dir("./here");
	EXPECT_EQ(Path(dir), local);
	// The same text again is answered from the cache, wherever we are now.
	::chdir("/");
	EXPECT_EQ(Path(dir), get_bin_dir("./here"));
	EXPECT_EQ(Path("/"), get_bin_dir("./other"));
	::chdir(dir.c_str());

	std::string old = Qor::getenv("PATH");
	Qor::setenv("PATH", "/nothere::"+dir+"/bin");
	EXPECT_EQ(Path(dir+"/real"), get_bin_dir("prog"));
	// Not along PATH: resolved against the working directory.
	EXPECT_EQ(Path(dir), get_bin_dir("here"));
	Qor::setenv("PATH", old);
}

TEST(SystemDirs, NoStartupCommand)
{
	for(Path (*f)(): { get_sys_conf_dir, get_sys_data_dir, get_sys_lib_dir })
	{
		try
		{
			f();
			ADD_FAILURE() << "no exception";
		}
		catch(const Qor::invalid_state& e)
		{
			EXPECT_STREQ("no startup command", e.what());
		}
	}
}
