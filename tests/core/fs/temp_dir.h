#ifndef QOR_TESTS_CORE_FS_TEMP_DIR_H
#define QOR_TESTS_CORE_FS_TEMP_DIR_H

#include <gtest/gtest.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef QOR_PYTHON
#define QOR_PYTHON "python3"
#endif

// Runs each test in a fresh directory, made the working directory, removed afterwards.
class TempDirTest: public testing::Test
{
protected:
	std::string dir;
	std::string old_cwd;

	void SetUp() override
	{
		char cwd[PATH_MAX];
		ASSERT_NE(nullptr, ::getcwd(cwd, sizeof(cwd)));
		old_cwd = cwd;
		char tmpl[] = "/tmp/qor_fs_XXXXXX";
		ASSERT_NE(nullptr, ::mkdtemp(tmpl));
		// The resolved name: /tmp may itself be a link.
		char* real = ::realpath(tmpl, nullptr);
		dir = real;
		std::free(real);
		ASSERT_EQ(0, ::chdir(dir.c_str()));
	}

	void TearDown() override
	{
		EXPECT_EQ(0, ::chdir(old_cwd.c_str()));
		EXPECT_EQ(0, std::system(("rm -rf '"+dir+"'").c_str()));
	}

	static void make_file(const std::string& name, const std::string& content = std::string())
	{
		int fd = ::open(name.c_str(), O_WRONLY|O_CREAT|O_TRUNC, 0644);
		ASSERT_NE(-1, fd) << name;
		ASSERT_EQ(static_cast<ssize_t>(content.size()), ::write(fd, content.data(), content.size()));
		::close(fd);
	}

	static void make_dir(const std::string& name) { ASSERT_EQ(0, ::mkdir(name.c_str(), 0755)) << name; }
	static void make_link(const std::string& target, const std::string& name)
	{ ASSERT_EQ(0, ::symlink(target.c_str(), name.c_str())) << name; }

	// What python3 prints for the expression, its last newline cut; modules os, shutil, pwd
	// and grp are imported, and the arguments are in a (a list of strings).
	static std::string python(const std::string& expr, const std::vector<std::string>& args = { })
	{
		std::string cmd = QOR_PYTHON " -c 'import os, sys, shutil, pwd, grp; a = sys.argv[1:]; print("+expr+")'";
		for(const std::string& arg: args)
			cmd += " '"+arg+"'";
		std::string out;
		if(FILE* p = ::popen(cmd.c_str(), "r"))
		{
			char buf[4096];
			while(std::size_t n = std::fread(buf, 1, sizeof(buf), p))
				out.append(buf, n);
			EXPECT_EQ(0, ::pclose(p)) << cmd;
		}
		if(!out.empty() && out.back()=='\n')
			out.pop_back();
		return out;
	}
};

#endif
