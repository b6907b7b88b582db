// Loads arbitrary ".seq" text through an in-memory collection holding a renderable "thing", a
// directional light "sun.dlight", a point light "lamp.plight" and a lighting "sun.lightn" with both,
// so that effect blocks get past their name lookups: errors are fine, crashes, hangs and runaway
// allocations are not.  The input is split at "\n--\n" into files a.seq, b.seq and c.seq so that
// nested templates and cycles between them are reached.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "gl/material/directional_light.h"
#include "gl/material/lighting.h"
#include "gl/material/point_light.h"
#include "gl/render/renderable.h"
#include "gl/sequence/sequence_template.h"

namespace {

class Thing: public Qor::GL::Renderable
{
public:
	void render(Qor::GL::Renderer&, Qor::GL::Tag) override { }
};

class FuzzCollection: public Qor::DataFile::Collection
{
public:
	Qor::DataFile::BuiltinSource files;

	FuzzCollection()
	{
		add_type<Qor::GL::SequenceTemplate>().add_suffix(".seq").set_keyword("sequence");
		add_type<Thing>().add_base<Qor::GL::Renderable>();
		add_type<Qor::GL::Lighting>().add_suffix(".lightn").set_keyword("lighting");
		add_type<Qor::GL::DirectionalLight>().add_base<Qor::GL::Light>().add_suffix(".dlight");
		add_type<Qor::GL::PointLight>().add_base<Qor::GL::Light>().add_suffix(".plight");
		add_source(files);
		files.add_object("sun.dlight", "direction 0 0 -1;");
		files.add_object("lamp.plight", "position 1 2 3;");
		files.add_object("sun.lightn", "ambient 0.1 0.1 0.1; light \"sun.dlight\"; light \"lamp.plight\";");
		add("thing", std::make_unique<Thing>());
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);
	std::vector<std::string> parts;
	std::string::size_type start = 0;
	while(parts.size()<2)
	{
		std::string::size_type sep = text.find("\n--\n", start);
		if(sep==std::string::npos)
			break;
		parts.push_back(text.substr(start, sep-start));
		start = sep+4;
	}
	parts.push_back(text.substr(start));

	FuzzCollection coll;
	static const char* const names[] = { "a.seq", "b.seq", "c.seq" };
	for(std::size_t i=0; i<parts.size(); ++i)
		coll.files.add_object(names[i], parts[i].data(), parts[i].size());

	try
	{
		const Qor::GL::SequenceTemplate& tmpl = coll.get<Qor::GL::SequenceTemplate>("a.seq");
		// Walk what was loaded, so that a dangling pointer shows up.
		for(const auto& r: tmpl.get_renderables())
			if(r.sequence_template)
				(void)r.sequence_template->get_steps().size();
	}
	catch(const std::exception&)
	{ }
	return 0;
}
