// Splits the input at lines "%%" into an armature, a pose, a keyframe and an animation file, loads
// the animation through an in-memory collection and samples whatever loaded.  Seed it with
// fuzz/animation_seeds.  No GL needed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_curve.h"
#include "gl/animation/animation_event_observer.h"
#include "gl/animation/animation_loader.h"
#include "gl/animation/armature.h"
#include "gl/animation/pose.h"
#include "gl/resources/resources.h"

namespace {

using namespace Qor::GL;
using Qor::Time::TimeDelta;

// Counts deliveries so that sample can check their total against a bound.
class CountingObserver: public AnimationEventObserver
{
public:
	std::size_t count = 0;

	void animation_event(Placeable*, const std::string&, const Qor::Variant&) override { ++count; }
};

// Broken invariants abort instead of throwing, because the caller swallows exceptions and would
// hide them.
void sample(const Animation& anim)
{
	if(anim.get_n_curves()!=anim.get_n_transform_curves()+anim.get_n_uniforms())
		std::abort();
	CountingObserver observer;
	// Besides standing still and ordinary steps, this covers both ends of the range: adding
	// INT64_MAX twice would already overflow a plain sum.
	for(std::int64_t step: { std::int64_t(0), std::int64_t(-1), std::int64_t(250000), std::int64_t(1)<<40,
		INT64_MAX, INT64_MIN })
	{
		Animation::Iterator it(anim);
		for(unsigned i=0; i<4; ++i)
		{
			it += TimeDelta(step);
			it.dispatch_events(observer);
			it.get_matrix();
			for(unsigned u=0; u<anim.get_n_uniforms(); ++u)
				if(it.get_uniform(u).size>4)
					std::abort();
			// Without looping the time may rest exactly on the end, so only going past it fails.
			if(!anim.is_looping() && it.get_elapsed()>anim.get_duration())
				std::abort();
			// A loop has to wrap before its end, so reaching the duration fails. A zero-length
			// loop is left out, as an elapsed time of 0 already equals its duration.
			if(anim.is_looping() && anim.get_duration().raw()>0 && it.get_elapsed()>=anim.get_duration())
				std::abort();
		}
	}
	// Each of the six steps has its own iterator, which may deliver every event once: with two
	// events the total may reach 12.
	if(observer.count>6*anim.get_events().size())
		std::abort();
}

void sample(const Pose& pose)
{
	// The stride keeps a pose with very many links quick, touching links 0, 97, 194 and so on.
	for(unsigned i=0; i<pose.get_n_links(); i+=97)
		pose.get_link_matrix(i);
	if(pose.get_armature() && pose.get_n_links()!=pose.get_armature()->get_max_link_index()+1)
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	const std::string input(reinterpret_cast<const char*>(data), size);
	const char* const names[] = { "skel.arma", "p.pose", "k.kframe", "a.anim" };
	std::string texts[4];
	std::size_t begin = 0;
	for(unsigned i=0; i<4; ++i)
	{
		// The last part is not searched, so further separators stay in the animation text. With a
		// separator missing, the remaining texts stay empty.
		std::size_t end = (i<3 ? input.find("\n%%\n", begin) : std::string::npos);
		texts[i] = input.substr(begin, end==std::string::npos ? std::string::npos : end-begin);
		if(end==std::string::npos)
			break;
		// Skips the four characters of the separator: in "A\n%%\nB" it is found at 1 and the next
		// part begins at 5.
		begin = end+4;
	}

	Qor::DataFile::BuiltinSource source;
	for(unsigned i=0; i<4; ++i)
		source.add_object(names[i], texts[i].data(), texts[i].size());
	Resources resources(false);
	resources.add_source(source);

	// Each name has its own try block, so a refused animation still leaves the pose, keyframe and
	// armature to be loaded by themselves.
	for(const char* name: { "a.anim", "p.pose", "k.kframe", "skel.arma" })
	{
		try
		{
			if(name[0]=='a')
				sample(resources.get<Animation>(name));
			else if(name[0]=='p')
				sample(resources.get<Pose>(name));
			else if(name[0]=='k')
				resources.get<KeyFrame>(name);
			else
				resources.get<Armature>(name).get_max_link_index();
		}
		catch(const std::exception&)
		{ }
	}
	return 0;
}
