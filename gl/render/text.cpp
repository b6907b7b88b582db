/*
 * Lays a string out as quads in its own mesh and draws them with the font's texture. set_technique
 * settles the texture slot and sampler that setup_render will bind, set_text rebuilds the quads,
 * and set_alignment shifts quads already built. The last two share the alignment fraction, the
 * vertical offset and the width, which tell where the quads in the mesh now stand, so these must
 * change together with the vertices.
 */
#include "gl/render/text.h"
#include <stdexcept>
#include "gl/material/render_method.h"
#include "gl/material/technique.h"
#include "gl/render/mesh_builder.h"
#include "gl/pipeline/program.h"
#include "gl/render/font.h"
#include "gl/render/renderer.h"
#include "gl/texture_2d.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

const Tag slot_candidates[] = { "font_tex", "color_tex", "diffuse_map", "base_color_map" };

Tag find_slot(const Program& prog)
{
	for(Tag t: slot_candidates)
		if(prog.get_uniform_binding(t)>=0)
			return t;
	return Tag();
}

} // namespace

Text::Text(const Font& f, const Technique* tech, Tag slot):
	ObjectInstance(object),
	font(&f),
	mesh((VertexFormat(TEXCOORD2), VERTEX2))
{
	object.set_mesh(&mesh);
	if(tech)
		set_technique(tech, slot);
}

Text::~Text() = default;

void Text::set_technique(const Technique* tech, Tag slot)
{
	sampler = nullptr;
	if(tech)
	{
		auto& methods = tech->get_methods();
		// Both loops share this iterator: after the slot search it rests on the method whose
		// program gave the slot, and the sampler search goes on from there. With a slot from the
		// caller, that search starts at the first method.
		auto i = methods.begin();
		if(!slot.id)
		{
			for(; i!=methods.end(); ++i)
				if(const Program* prog = i->second.get_shader_program())
				{
					slot = find_slot(*prog);
					if(slot.id)
						break;
				}
		}
		// The first method with a sampler for the slot gives it.
		if(slot.id)
			for(; (i!=methods.end() && !sampler); ++i)
				sampler = i->second.get_sampler(slot);
	}
	else
		slot = Tag();

	object.set_technique(tech);
	texture_slot = slot;
}

void Text::set_text(const string& str, StringCodec::Codec::Decoder& dec)
{
	mesh.clear();
	width = 0;
	width = font->get_string_width(str, dec);

	MeshBuilder bld(mesh);
	Matrix m = bld.get_matrix();
	// Scaling by the width puts x = 0 at the aligned point: a centred text 10 wide starts at -5.
	m.translate(Vector3(-horizontal_align*width, vertical_offset, 0));
	bld.set_matrix(m);
	font->build_string(str, dec, bld);
}

void Text::set_alignment(HorizontalAlign h, VerticalAlign v)
{
	if(h>ALIGN_RIGHT || v>ALIGN_ASCENT)
		throw invalid_argument("Text::set_alignment");

	const float a = h*0.5f;
	float o = 0;
	switch(v)
	{
	case ALIGN_DESCENT: o = font->get_descent(); break;
	case ALIGN_BASELINE: o = 0; break;
	case ALIGN_MIDLINE: o = -0.5f*font->get_cap_height(); break;
	case ALIGN_ASCENT: o = -font->get_ascent(); break;
	}

	if(a==horizontal_align && o==vertical_offset)
		return;

	// From left (0) to right (1) with a width of 10 this is -10, the same place set_text would
	// have chosen.
	const float dx = (horizontal_align-a)*width;
	const float dy = o-vertical_offset;
	horizontal_align = a;
	vertical_offset = o;

	const int offset = mesh.get_vertices().get_format().offset(VERTEX2);
	const size_t count = mesh.get_vertex_count();
	for(size_t i=0; i<count; ++i)
	{
		float* pos = reinterpret_cast<float*>(mesh.modify_vertex(i)+offset);
		pos[0] += dx;
		pos[1] += dy;
	}
}

void Text::setup_render(Renderer& renderer, Tag tag) const
{
	ObjectInstance::setup_render(renderer, tag);
	renderer.set_texture(texture_slot, &font->get_texture(), sampler);
}

} // namespace GL
} // namespace Qor
