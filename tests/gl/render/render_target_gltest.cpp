// Render targets on Mesa: their textures by attachment, and a multisampled target resolved for sampling.
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/mesh_builder.h"
#include "gl/render/render_target.h"
#include "gl/texture_2d.h"
#include "tests/gl/error_text.h"
#include "tests/gl/render/render_fixture.h"

using namespace Qor::GL;
using QorTest::Rgba;
using QorTest::error_text;

using RenderTargetTest = QorTest::RenderTest;

TEST_F(RenderTargetTest, TexturesByAttachment)
{
	const FrameFormat format = (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT);
	for(unsigned samples: { 1u, 4u })
	{
		SCOPED_TRACE(samples);
		RenderTarget target(32, 16, FrameFormat(format).set_samples(samples));
		EXPECT_EQ(32u, target.get_width());
		EXPECT_EQ(16u, target.get_height());
		EXPECT_EQ(32u, target.get_framebuffer().get_width());
		const Texture2D& color = target.get_target_texture(0);
		const Texture2D& depth = target.get_target_texture(1);
		EXPECT_EQ(RGBA8, color.get_format());
		EXPECT_EQ(DEPTH_COMPONENT32F, depth.get_format());
		EXPECT_EQ(16u, depth.get_height());
		EXPECT_EQ(&depth, &target.get_target_texture(DEPTH_ATTACHMENT));
		// With samples the framebuffer draws into other textures and resolves into these.
		EXPECT_EQ(samples>1, target.get_framebuffer().get_attachment(0u)!=&color);
		if(samples>1)
		{
			EXPECT_EQ(&depth, target.get_framebuffer().get_resolve_attachment(1u));
		}

		EXPECT_EQ("RenderTarget::get_target_texture", error_text<std::out_of_range>([&]{ target.get_target_texture(2); }));
		EXPECT_EQ("Qor::GL::FrameAttachment(64529)",
			error_text<Qor::key_error>([&]{ target.get_target_texture(STENCIL_ATTACHMENT); }));
	}
}

TEST_F(RenderTargetTest, ResolvedEdgeHasIntermediateValues)
{
	RenderTarget target(32, 32, FrameFormat(COLOR_ATTACHMENT).set_samples(4));
	auto program = QorTest::make_color_program(1, 1, 1);
	// A triangle whose long edge crosses pixels diagonally.
	Mesh triangle(VERTEX3);
	{
		MeshBuilder builder(triangle);
		builder.begin(TRIANGLES);
		builder.vertex(-1, -1);
		builder.vertex(1, -1);
		builder.vertex(-1, 0.3f);
		builder.end();
	}

	renderer.begin();
	renderer.set_framebuffer(&target.get_framebuffer());
	const ClearValue black(Color(0, 0, 0, 1));
	renderer.clear(&black);
	renderer.set_shader_program(program.get());
	triangle.draw(renderer);
	renderer.resolve_multisample();
	renderer.end();

	std::vector<Rgba> pixels = QorTest::read_texture(target.get_target_texture(0));
	unsigned full = 0;
	unsigned partial = 0;
	for(const Rgba& p: pixels)
	{
		full += (p[0]==255);
		partial += (p[0]>0 && p[0]<255);
	}
	EXPECT_GT(full, 100u);
	EXPECT_GT(partial, 10u);
}
