#ifndef QOR_TESTS_DEMOSCENE_EFFECT_TYPES_H
#define QOR_TESTS_DEMOSCENE_EFFECT_TYPES_H

#include <cstring>
#include "core/io/memory.h"
#include "datafile/collection_item_type.h"
#include "datafile/parser.h"
#include "demoscene/film_grain.h"
#include "demoscene/resources.h"
#include "demoscene/vignette.h"
#include "gl/material/program_data.h"
#include "tests/gl/sequence/pass_fixture.h"

namespace QorTest {

/// The pass fixture; the framework's default resources go with each test's GL context.
class EffectTest: public PassTest
{
protected:
	~EffectTest() override { Qor::DemoScene::Resources::release_global(); }
};

/// Enters the framework's post-processors in the template registry, once per process, as the launcher does.
inline void register_effect_types()
{
	static bool done = []{
		auto& registry = Qor::GL::PostProcessor::Template::get_registry();
		registry.add_type<Qor::DemoScene::FilmGrain::Template>("film_grain");
		registry.add_type<Qor::DemoScene::Vignette::Template>("vignette");
		return true;
	}();
	(void)done;
}

/// Reads statements into a template with its own loader.
template<typename T>
void load_statements(T& tmpl, const char* text)
{
	Qor::IO::Memory mem(text, std::strlen(text));
	Qor::DataFile::Parser parser(mem, "test.seq");
	typename T::Loader ldr(tmpl);
	ldr.load(parser);
}

} // namespace QorTest

#endif
