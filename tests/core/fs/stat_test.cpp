/*
 * Checks file information: missing files, types, sizes, times and owners, with links followed or
 * not, and the names given to user and group numbers. Python's os.stat serves as the reference for
 * values that depend on the machine.
 */
#include <cerrno>
#include "core/exceptions.h"
#include "core/fs/stat.h"
#include "tests/core/fs/temp_dir.h"

using namespace Qor::FS;

using StatTest = TempDirTest;

TEST_F(StatTest, Missing)
{
	// The second name lacks its parent directory as well; both cases count as a missing file, not
	// as an error.
	for(const char* name: { "missing", "./a/x" })
	{
		Stat st = stat(Path(name));
		EXPECT_FALSE(st.exists()) << name;
		EXPECT_EQ(UNKNOWN, st.get_type());
		EXPECT_EQ(0, st.get_size());
		EXPECT_EQ(0, st.get_alloc_size());
		EXPECT_EQ(0, st.get_modify_time().raw());
		EXPECT_EQ("", st.get_owner());
		EXPECT_EQ("", st.get_group());
		EXPECT_EQ(nullptr, st.get_owner_info());
		EXPECT_FALSE(exists(Path(name)));
	}
}

TEST_F(StatTest, ThroughRegularFile)
{
	make_file("f");
	std::string reason = python("os.strerror(int(a[0]))", { std::to_string(ENOTDIR) });
	struct Case { Stat (*call)(const Path&); const char* prefix; };
	for(Case c: { Case{ stat, "stat(./f/x): " }, Case{ lstat, "lstat(./f/x): " } })
	{
		try
		{
			// A regular file in the middle of the path does throw, unlike a name that is merely
			// missing.
			c.call(Path("f/x"));
			ADD_FAILURE() << "no exception";
		}
		catch(const Qor::system_error& e)
		{
			EXPECT_EQ(c.prefix+reason, e.what());
			EXPECT_EQ(ENOTDIR, e.get_error_code());
		}
	}
}

TEST_F(StatTest, AgainstPython)
{
	make_file("f", "hello");
	// st_blocks counts units of 512 bytes, whatever the block size of the file system.
	std::string expected = python(
		"\" \".join(str(x) for x in (os.stat(a[0]).st_size, os.stat(a[0]).st_blocks*512, int(os.stat(a[0]).st_mtime),"
		" pwd.getpwuid(os.stat(a[0]).st_uid).pw_name, grp.getgrgid(os.stat(a[0]).st_gid).gr_name))", { "f" });

	Stat st = stat(Path("f"));
	Stat copy = st;
	// The copy goes through the same checks, so its owner information is tested too.
	for(const Stat* s: { &st, &copy })
	{
		EXPECT_TRUE(s->exists());
		EXPECT_EQ(REGULAR, s->get_type());
		EXPECT_EQ(expected, Qor::format("%d %d %d %s %s", s->get_size(), s->get_alloc_size(),
			s->get_modify_time().raw()/1000000, s->get_owner(), s->get_group()));
		// Times are kept in microseconds, but file times carry whole seconds only.
		EXPECT_EQ(0, s->get_modify_time().raw()%1000000);
		ASSERT_NE(nullptr, s->get_owner_info());
		EXPECT_EQ(::getuid(), s->get_owner_info()->uid);
		EXPECT_EQ(::getgid(), s->get_owner_info()->gid);
	}

	make_dir("d");
	make_link("d", "l");
	make_link("nowhere", "dangling");
	EXPECT_EQ(DIRECTORY, stat(Path("l")).get_type());
	Stat link = lstat(Path("l"));
	EXPECT_EQ(SYMLINK, link.get_type());
	// A link's size is the length of its target text, here the single letter "d".
	EXPECT_EQ(1, link.get_size());
	EXPECT_TRUE(exists(Path("l")));
	EXPECT_FALSE(exists(Path("dangling")));
	EXPECT_TRUE(lstat(Path("dangling")).exists());
	// A device exists and still has type UNKNOWN, so the type alone does not tell that a file is
	// missing.
	EXPECT_EQ(UNKNOWN, stat(Path("/dev/null")).get_type());
}

TEST(StatNames, Accounts)
{
	// The number -1 stands for no account; a number without an account is returned as decimal
	// text.
	EXPECT_EQ("None", Internal::user_name(static_cast<std::uint32_t>(-1)));
	EXPECT_EQ("None", Internal::group_name(static_cast<std::uint32_t>(-1)));
	EXPECT_EQ("root", Internal::user_name(0));
	EXPECT_EQ("root", Internal::group_name(0));
	// Far above any account this machine has.
	EXPECT_EQ("3987654321", Internal::user_name(3987654321u));
	EXPECT_EQ("987654", Internal::group_name(987654));
}
