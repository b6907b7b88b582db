/*
 * Checks the data that stages and modules hold: the values they start with, the names of the stage
 * types, the order and back links of the stages in a module, and what copying a stage keeps. The
 * stages of a module are ordered by type and point to their predecessor, while the shared stage is
 * held outside that sequence.
 */
#include <iterator>
#include <gtest/gtest.h>
#include "gl/sl/stage.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

/** Inserts a stage in type order and fixes the previous links as the
compiler driver does. */
Stage& insert_stage(Module& module, Stage::Type type)
{
	auto i = module.stages.begin();
	while(i!=module.stages.end() && i->type<type)
		++i;
	// The new stage goes before the first one whose type is not lower, which keeps the sequence
	// sorted.
	auto inserted = module.stages.emplace(i, type);
	inserted->previous = (inserted==module.stages.begin() ? nullptr : &*std::prev(inserted));
	auto next = std::next(inserted);
	// The follower still points past the new stage. With a geometry stage put between vertex and
	// fragment, the fragment link has to change from vertex to geometry.
	if(next!=module.stages.end())
		next->previous = &*inserted;
	return *inserted;
}

} // namespace

TEST(StageTest, NewStageAndModule)
{
	Stage stage(Stage::FRAGMENT);
	EXPECT_EQ(Stage::FRAGMENT, stage.type);
	EXPECT_EQ(nullptr, stage.previous);
	EXPECT_FALSE(stage.content.use_braces);
	EXPECT_EQ(0, stage.content.source);
	EXPECT_EQ(0, stage.n_clip_distances);
	EXPECT_EQ(Version(0, 0), stage.required_features.glsl_version);
	EXPECT_EQ(OPENGL, stage.required_features.target_api);
	EXPECT_FALSE(stage.required_features.arb_enhanced_layouts);
	EXPECT_FALSE(stage.required_features.ext_texture_array);
	EXPECT_EQ(0x80000000U, stage.required_features.constant_id_range);
	EXPECT_EQ(24U, stage.required_features.uniform_binding_range);
	EXPECT_EQ(16U, stage.required_features.texture_binding_range);

	Module module;
	EXPECT_EQ(0U, module.source_map.base_index);
	EXPECT_TRUE(module.source_map.names.empty());
	EXPECT_EQ(Stage::SHARED, module.shared.type);
	EXPECT_EQ(nullptr, module.shared.previous);
	EXPECT_TRUE(module.stages.empty());
}

TEST(StageTest, StageNames)
{
	const std::pair<Stage::Type, const char*> names[] =
	{
		{ Stage::SHARED, "shared" }, { Stage::VERTEX, "vertex" }, { Stage::TESS_CONTROL, "tess_control" },
		{ Stage::TESS_EVAL, "tess_eval" }, { Stage::GEOMETRY, "geometry" }, { Stage::FRAGMENT, "fragment" },
		{ Stage::COMPUTE, "compute" }
	};
	for(const auto& n: names)
		EXPECT_STREQ(n.second, Stage::get_stage_name(n.first));
}

TEST(StageTest, InsertingBetweenStagesKeepsOrderAndLinks)
{
	Module module;
	// These references are used after further insertions, so the container must not move its
	// elements.
	Stage& vertex = insert_stage(module, Stage::VERTEX);
	Stage& fragment = insert_stage(module, Stage::FRAGMENT);
	Stage& geometry = insert_stage(module, Stage::GEOMETRY);

	std::vector<Stage::Type> order;
	for(const Stage& s: module.stages)
		order.push_back(s.type);
	EXPECT_EQ((std::vector<Stage::Type>{ Stage::VERTEX, Stage::GEOMETRY, Stage::FRAGMENT }), order);
	EXPECT_EQ(nullptr, vertex.previous);
	EXPECT_EQ(&vertex, geometry.previous);
	EXPECT_EQ(&geometry, fragment.previous);
}

TEST(StageTest, CopiedStageClonesContentButKeepsMapLinks)
{
	Stage stage(Stage::VERTEX);
	auto* strct = new StructDeclaration;
	strct->name = "Light";
	// The body takes ownership of the struct here; the entry in types below is a plain pointer to
	// the same node.
	stage.content.body.emplace_back(strct);
	stage.content.variables["x"] = nullptr;
	stage.types["Light"] = strct;
	stage.locations["position"] = 3;
	stage.potential_interfaces["color"].interface_name = "_vs_out_color";
	stage.n_clip_distances = 2;
	stage.diagnostics.emplace_back(Diagnostic::WARN, 1, 4, "unused");

	Stage copy(stage);
	EXPECT_EQ(Stage::VERTEX, copy.type);
	ASSERT_EQ(1U, copy.content.body.size());
	EXPECT_NE(strct, copy.content.body.front().get());
	EXPECT_TRUE(copy.content.variables.empty());
	// The copied map still points to the struct owned by the original stage, not to the clone in
	// the copied body. The pointer is therefore good only while the original keeps that node.
	EXPECT_EQ(strct, copy.types.at("Light"));
	EXPECT_EQ(3, copy.locations.at("position"));
	EXPECT_EQ("_vs_out_color", copy.potential_interfaces.at("color").interface_name);
	EXPECT_EQ(2, copy.n_clip_distances);
	ASSERT_EQ(1U, copy.diagnostics.size());
	EXPECT_EQ("unused", copy.diagnostics[0].message);
}
