/*
 * Runs a Python script that writes random animations along with the values expected of them, then
 * loads each animation and compares. An expectation file either starts with an E line holding an
 * error text, or lists samples: M lines with a time and a matrix, and other lines with a uniform's
 * index, time, size and values. Sampler answers each sample from the loaded animation. Samples and
 * refused files are counted, so that a run which compares next to nothing fails.
 */
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "gl/animation/animation.h"
#include "gl/animation/animation_curve.h"
#include "gl/animation/animation_loader.h"
#include "tests/gl/animation/memory_collection.h"

using namespace Qor::GL;
using Qor::Time::TimeDelta;

namespace {

std::string read_file(const std::string& path)
{
	// A file that cannot be opened gives an empty string; for an expectation file the first
	// getline() then fails the test.
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

/// The iterator's view of the animation at a time; past the end, where the iterator clamps, the curves directly.
class Sampler
{
private:
	const Animation& anim;

public:
	explicit Sampler(const Animation& a): anim(a) { }

	Matrix matrix(std::int64_t us) const
	{
		if(us<=anim.get_duration().raw())
			return at(us).get_matrix();
		// Starts from the identity and applies the transform curves in index order, each to the
		// result of the ones before it.
		Matrix m;
		for(unsigned i=0; i<anim.get_n_transform_curves(); ++i)
			anim.get_curve(i).apply(seconds(us), m);
		return m;
	}

	KeyFrame::AnimatedUniform uniform(unsigned index, std::int64_t us) const
	{
		if(us<=anim.get_duration().raw())
			return at(us).get_uniform(index);
		KeyFrame::AnimatedUniform u(0, 0, 0, 0, 0);
		anim.get_curve(anim.get_n_transform_curves()+index).apply(seconds(us), u);
		return u;
	}

private:
	// Divides in double and narrows once at the end, so large times do not lose digits before the
	// division.
	static float seconds(std::int64_t us) { return static_cast<float>(static_cast<double>(us)/1000000.0); }

	Animation::Iterator at(std::int64_t us) const
	{
		Animation::Iterator it(anim);
		it += TimeDelta(us);
		return it;
	}
};

bool near(double expected, double actual, double scale)
{
	// The tolerance grows with the largest value of the sample but is at least 1e-5: with a scale
	// of 400 it is 0.004.
	return std::fabs(expected-actual)<=1e-5*std::max(1.0, scale);
}

} // namespace

// Random animation files against an independent evaluation of the same Bezier points in float64.
TEST(AnimationOracle, RandomFilesAgreeWithDeCasteljau)
{
	const std::string dir = ::testing::TempDir()+"animation_oracle";
	// The directory is removed first, so that files of an earlier run cannot stand in for ones the
	// script failed to write. The last argument is the number of cases and must match the loop
	// below.
	const std::string command = "rm -rf '"+dir+"' && mkdir -p '"+dir+"' && python3 '" QOR_ANIMATION_ORACLE "' '"+dir+"' 20261214 300";
	ASSERT_EQ(0, std::system(command.c_str()));

	unsigned n_compared = 0, n_refused = 0;
	for(unsigned c=0; c<300; ++c)
	{
		SCOPED_TRACE("case "+std::to_string(c));
		const std::string name = std::to_string(c)+".anim";
		QorTest::MemoryCollection coll;
		coll.add_file(name, read_file(dir+"/"+name));
		std::istringstream expect(read_file(dir+"/"+std::to_string(c)+".expect"));
		std::string line;
		ASSERT_TRUE(std::getline(expect, line));
		if(line[0]=='E')
		{
			// The text after "E " has to occur somewhere in the load error.
			EXPECT_NE(std::string::npos, coll.load_error<Animation>(name).find(line.substr(2)));
			++n_refused;
			continue;
		}

		ASSERT_EQ("", coll.load_error<Animation>(name));
		const Animation& anim = coll.get<Animation>(name);
		Sampler sampler(anim);
		// The first line has already been read to look for E, so the body runs before the next
		// getline().
		do
		{
			std::istringstream fields(line);
			char kind;
			fields >> kind;
			if(kind=='M')
			{
				std::int64_t us;
				double m[16], scale = 0;
				fields >> us;
				for(double& e: m)
				{
					fields >> e;
					scale = std::max(scale, std::fabs(e));
				}
				Matrix actual = sampler.matrix(us);
				for(unsigned i=0; i<16; ++i)
					ASSERT_TRUE(near(m[i], actual[i], scale)) << "at " << us << " us, element " << i << ": "
						<< m[i] << " expected, " << actual[i] << " found";
			}
			else
			{
				unsigned index, size;
				std::int64_t us;
				double v[4], scale = 0;
				fields >> index >> us >> size;
				// Four values are read whatever the size is, and all of them count towards the
				// scale, but only the first size of them are compared.
				for(double& e: v)
				{
					fields >> e;
					scale = std::max(scale, std::fabs(e));
				}
				KeyFrame::AnimatedUniform actual = sampler.uniform(index, us);
				ASSERT_EQ(size, actual.size);
				for(unsigned i=0; i<size; ++i)
					ASSERT_TRUE(near(v[i], actual.values[i], scale)) << "uniform " << index << " at " << us << " us, component " << i;
			}
			++n_compared;
		}
		while(std::getline(expect, line));
	}
	// The generator must keep giving both kinds of case.
	EXPECT_GT(n_compared, 1000u);
	// Without these bounds, a script that wrote only one kind of case would leave the other path
	// untested and still pass.
	EXPECT_GT(n_refused, 10u);
}
