// The instructions that operators, calls and control flow become, read back
// through spirv-dis after spirv-val has accepted the module.
#include <regex>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"
#include "gl/sl/spirv/spirv_generator.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

const char compute_head[] = R"(#pragma QOR stage(compute)
layout(local_size_x=1) in;
layout(binding=0) buffer Data { int n; int r; float x; vec4 v; mat2 m; int flag; int a[4]; } data;
)";

std::string disassemble(const std::string& body, const std::string& head = compute_head)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(head+body, "test.glsl");
	// The generator as it meets the fixture: the optimiser would inline and
	// drop the very code under test.
	CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.compile(Compiler::SPIRV);
	std::vector<std::uint32_t> code = compiler.get_combined_spirv();
	std::string text = run_spirv_dis(code);
	ToolResult val = run_spirv_val(code, "spv1.5");
	EXPECT_EQ(0, val.status) << val.output << text;
	return text;
}

unsigned id_of(const std::smatch& m, unsigned i)
{
	return std::stoul(m[i].str());
}

// The lines of the function named by its OpName, from OpFunction to OpFunctionEnd.
std::string function_text(const std::string& text, const std::string& name)
{
	std::smatch m;
	if(!std::regex_search(text, m, std::regex("OpName %(\\d+) \""+name+"\"")))
		return std::string();
	std::size_t start = text.find("%"+m[1].str()+" = OpFunction ");
	std::size_t end = text.find("OpFunctionEnd", start);
	return (start==std::string::npos ? std::string() : text.substr(start, end-start));
}

TEST(SpirVCodeTest, ConditionalsAndLoopsTakeTheirLabelsInOrder)
{
	std::string text = disassemble(R"(
int pick(bool c, int a, int b)
{
  if(c) return a; else return b;
}
void main()
{
  int s = data.r;
  if(data.n > 0) { s = 7; }
  for(int i = 0; i < data.n; ++i) { s += i; }
  for(;;) { if(s > 100) break; s *= 2; }
  data.r = s + pick(data.flag!=0, data.n, 2);
}
)");
	std::string main_text = function_text(text, "main\\(\\)");
	std::smatch m;

	// An if without else: the true label, then the merge label right after it.
	ASSERT_TRUE(std::regex_search(main_text, m, std::regex(
		"OpSelectionMerge %(\\d+) None\\s+OpBranchConditional %\\d+ %(\\d+) %(\\d+)\\s+%(\\d+) = OpLabel")));
	EXPECT_EQ(id_of(m, 2)+1, id_of(m, 1));
	EXPECT_EQ(id_of(m, 1), id_of(m, 3));
	EXPECT_EQ(id_of(m, 2), id_of(m, 4));

	// A loop with a condition: header, continue +1, merge +2, body +3, condition +4.
	ASSERT_TRUE(std::regex_search(main_text, m, std::regex(
		"%(\\d+) = OpLabel\\s+OpLoopMerge %(\\d+) %(\\d+) None\\s+OpBranch %(\\d+)\\s+%\\d+ = OpLabel[^]*?"
		"OpBranchConditional %\\d+ %(\\d+) %(\\d+)")));
	unsigned h = id_of(m, 1);
	EXPECT_EQ(h+2, id_of(m, 2));
	EXPECT_EQ(h+1, id_of(m, 3));
	EXPECT_EQ(h+4, id_of(m, 4));
	EXPECT_EQ(h+3, id_of(m, 5));
	EXPECT_EQ(h+2, id_of(m, 6));
	std::string rest = m.suffix();

	// A loop without a condition branches from its header straight to the body.
	ASSERT_TRUE(std::regex_search(rest, m, std::regex(
		"%(\\d+) = OpLabel\\s+OpLoopMerge %(\\d+) %(\\d+) None\\s+OpBranch %(\\d+)")));
	EXPECT_EQ(id_of(m, 1)+3, id_of(m, 4));

	// Both branches return: the merge block cannot be reached.
	std::string pick_text = function_text(text, "pick\\(bool,int,int\\)");
	EXPECT_TRUE(std::regex_search(pick_text, std::regex("OpReturnValue %\\d+\\s+%\\d+ = OpLabel\\s+OpUnreachable"))) << pick_text;
}

TEST(SpirVCodeTest, OperatorsAndBuiltinsChooseTheirInstructions)
{
	std::string text = disassemble(R"(
void main()
{
  float f = data.x;
  bool b = data.flag!=0;
  data.r = (data.n > 1 ? (data.n > 2 ? 3 : 4) : 5);
  data.v = mix(vec4(2.5), vec4(f), bvec4(b));
  data.v = data.v + vec4(1.5);
  data.m = data.m - 1.0;
  data.flag = int(data.m == mat2(f));
}
)");
	std::smatch m;
	// Nested ternaries: the outer OpPhi takes the inner one from the block it ended in.
	EXPECT_EQ(2u, count_lines(text, "%\\d+ = OpPhi %\\d+ %\\d+ %\\d+ %\\d+ %\\d+"));
	// mix with a bool weight selects (weight, second, first).
	ASSERT_TRUE(std::regex_search(text, m, std::regex("%(\\d+) = OpConstant %\\d+ 2.5\\n")));
	std::string two = m[1];
	ASSERT_TRUE(std::regex_search(text, m, std::regex("%(\\d+) = OpConstantComposite %\\d+ %"+two+" %"+two+" %"+two+" %"+two))) << text;
	EXPECT_EQ(1u, count_lines(text, "%\\d+ = OpSelect %\\d+ %\\d+ %\\d+ %"+m[1].str()));
	// vec4(1.0) is a constant composite, not an instruction in the function.
	ASSERT_TRUE(std::regex_search(text, m, std::regex("%(\\d+) = OpConstant %\\d+ 1.5\\n")));
	std::string one = "%"+m[1].str();
	EXPECT_EQ(1u, count_lines(text, "%\\d+ = OpConstantComposite %\\d+ "+one+" "+one+" "+one+" "+one));
	EXPECT_EQ(0u, count_lines(text, "%\\d+ = OpCompositeConstruct .*"+one+".*"));
	// Matrices are subtracted and compared column by column.
	EXPECT_EQ(2u, count_lines(text, "%\\d+ = OpFSub %\\d+ %\\d+ %\\d+"));
	EXPECT_EQ(2u, count_lines(text, "%\\d+ = OpFOrdEqual %\\d+ %\\d+ %\\d+"));
	EXPECT_EQ(3u, count_lines(text, "%\\d+ = OpAll %\\d+ %\\d+"));
}

// SPIR-V wants both operands of a bitwise or modulo instruction of one type.
TEST(SpirVCodeTest, BitwiseAndModuloWidenAScalarOperand)
{
	std::string text = disassemble(R"(
void main()
{
  ivec3 v = ivec3(data.a[0], data.a[1], data.a[2]);
  v &= data.n;
  v = data.r | v;
  v ^= data.n;
  v %= data.r;
  data.a[3] = v.x + v.z;
}
)");
	for(const char* op: { "OpBitwiseAnd", "OpBitwiseOr", "OpBitwiseXor", "OpSMod" })
		EXPECT_EQ(1u, count_lines(text, std::string("%\\d+ = ")+op+" %\\d+ %\\d+ %\\d+")) << op;
	EXPECT_EQ(4u, count_lines(text, "%\\d+ = OpCompositeConstruct %\\d+ %(\\d+) %\\1 %\\1"));
}

TEST(SpirVCodeTest, FineDerivativesAddTheirCapabilityOnce)
{
	std::string text = disassemble(R"(#pragma QOR stage(vertex)
layout(location=0) in vec4 position;
layout(location=0) out vec2 uv;
void main()
{
  uv = position.xy;
  gl_Position = position;
}
#pragma QOR stage(fragment)
layout(location=0) in vec2 uv;
layout(location=0) out vec4 color;
layout(binding=0) uniform sampler2DMS ms;
void main()
{
  color = vec4(dFdxFine(uv), dFdyFine(uv.x), fwidthFine(uv.y)) + vec4(sin(uv.x), cos(uv.y), 0.0, 0.0) + vec4(textureSize(ms), 0.0, 0.0);
}
)", std::string());
	EXPECT_EQ(1u, count_lines(text, "OpCapability DerivativeControl"));
	EXPECT_EQ(1u, count_lines(text, "%\\d+ = OpExtInstImport \"GLSL.std.450\""));
	// A multisample image has no level to query the size of.
	EXPECT_EQ(1u, count_lines(text, "%\\d+ = OpImageQuerySize %\\d+ %\\d+"));
	EXPECT_EQ(0u, count_lines(text, ".*OpImageQuerySizeLod.*"));
}


// The id of the variable or function that OpName names so.
std::string named_id(const std::string& text, const std::string& name)
{
	std::smatch m;
	if(!std::regex_search(text, m, std::regex("OpName %(\\d+) \""+name+"\"")))
		return std::string();
	return "%"+m[1].str();
}

TEST(SpirVCodeTest, AssignedParametersGetAVariable)
{
	// spirv-val rejects a store to a function parameter.
	std::string text = disassemble(R"(
int twice_plus(int x)
{
  x += 1;
  return x * 2;
}
void main()
{
  data.r = twice_plus(data.n);
}
)");
	std::string f = function_text(text, "twice_plus\\(int\\)");
	std::string param = named_id(text, "x");
	ASSERT_FALSE(param.empty());
	EXPECT_EQ(1u, count_lines(f, param+" = OpFunctionParameter %\\d+"));
	EXPECT_EQ(1u, count_lines(f, "OpStore %\\d+ "+param));
}

TEST(SpirVCodeTest, CalleesInALoopDropCachedGlobals)
{
	std::string text = disassemble(R"(
int counter;
void bump()
{
  counter = counter + data.n;
}
void main()
{
  counter = 1;
  for(int i = 0; i < 3; ++i)
    bump();
  data.r = counter;
}
)");
	std::string counter = named_id(text, "counter");
	ASSERT_FALSE(counter.empty());
	// The value stored before the loop is stale after it: counter is loaded.
	std::string main_text = function_text(text, "main\\(\\)");
	std::size_t merge = main_text.rfind("OpLoopMerge");
	ASSERT_NE(std::string::npos, merge);
	EXPECT_EQ(1u, count_lines(main_text.substr(merge), "%\\d+ = OpLoad %\\d+ "+counter)) << main_text;
}

TEST(SpirVCodeTest, LogicalOperatorsSkipARightSideWithEffects)
{
	std::string text = disassemble(R"(
void main()
{
  int i = data.n;
  data.flag = int(i > 0 && data.x > 1.0);
  if(i < 4 && data.a[i] > 0)
    data.r = 1;
  if(data.n > 9 || data.a[i+1] > 0)
    data.r = 2;
}
)");
	EXPECT_EQ(1u, count_lines(text, "%\\d+ = OpLogicalAnd %\\d+ %\\d+ %\\d+"));
	EXPECT_EQ(0u, count_lines(text, "%\\d+ = OpLogicalOr .*"));
	EXPECT_EQ(2u, count_lines(text, "%\\d+ = OpPhi %\\d+ %\\d+ %\\d+ %\\d+ %\\d+"));
}

TEST(SpirVCodeTest, SpecializationConstantsConvertInFunctionsOnly)
{
	std::string text = disassemble(R"(layout(constant_id=1) const int k = 3;
void main()
{
  data.x = data.x * float(k) + k;
}
)");
	EXPECT_EQ(2u, count_lines(text, "%\\d+ = OpConvertSToF %\\d+ %\\d+"));

	// A constant holding one is computed where it is read.
	text = disassemble(R"(layout(constant_id=1) const int k = 3;
const float scale = float(k);
void main()
{
  data.x = scale;
}
)");
	std::smatch k;
	ASSERT_TRUE(std::regex_search(text, k, std::regex("OpName %(\\d+) \"k\"")));
	EXPECT_EQ(1u, count_lines(function_text(text, "main\\(\\)"), "%\\d+ = OpConvertSToF %\\d+ %"+k[1].str()));
	EXPECT_EQ(0u, count_lines(text, ".*OpSpecConstantOp.*"));

	// An array size has no such place.
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(std::string(compute_head)+R"(layout(constant_id=1) const int k = 3;
void main()
{
  float b[int(float(k))];
  b[0] = 1.0;
  data.x = b[0];
}
)", "test.glsl");
	compiler.compile(Compiler::SPIRV);
	try
	{
		compiler.get_combined_spirv();
		ADD_FAILURE() << "no error";
	}
	catch(const invalid_shader_source& e)
	{
		EXPECT_EQ(0, std::string(e.what()).find("test.glsl:7: ")) << e.what();
	}
}

// A constant computed from a specialisation constant is an operation on it,
// redone when it is specialised; its other operands stay plain constants.
TEST(SpirVCodeTest, ConstantsOfSpecializationConstantsAreOperationsOnThem)
{
	std::string text = disassemble(R"(layout(constant_id=3) const int SC = 7;
const int D = SC*2 + 1;
void main()
{
  data.n = D;
}
)");
	std::smatch sc, d, mul;
	ASSERT_TRUE(std::regex_search(text, sc, std::regex("OpName %(\\d+) \"SC\"")));
	ASSERT_TRUE(std::regex_search(text, d, std::regex("OpName %(\\d+) \"D\"")));
	ASSERT_TRUE(std::regex_search(text, mul, std::regex("%(\\d+) = OpSpecConstantOp %\\d+ IMul %"+sc[1].str()+" %(\\d+)")));
	EXPECT_EQ(1u, count_lines(text, "%"+mul[2].str()+" = OpConstant %\\d+ 2"));
	EXPECT_EQ(1u, count_lines(text, "%"+d[1].str()+" = OpSpecConstantOp %\\d+ IAdd %"+mul[1].str()+" %\\d+"));
	EXPECT_EQ(1u, count_lines(text, ".*OpSpecConstant .*"));
}

// Mesa 22.3 miscomputes an out argument's element when its access chain is
// formed before the calls of later arguments, so the chain comes after those
// calls, and the subscripts are read in their place before them.
TEST(SpirVCodeTest, OutArgumentChainsFollowTheLaterArgumentsCalls)
{
	const char* const bodies[] =
	{
		"put(b[j], next(1));",
		"add(b[j], next(1));",
		"put(data.a[j], next(1));",
		"add(c[j].y, next(1));"
	};
	for(const char* body: bodies)
	{
		SCOPED_TRACE(body);
		std::string text = disassemble(std::string(R"(
int g;
int next(int v)
{
  g += v;
  return v;
}
void put(out int o, int v)
{
  o = v;
}
void add(inout int o, int v)
{
  o += v;
}
void main()
{
  int b[4];
  ivec2 c[2];
  int j = data.n;
  )")+body+"\n}\n");
		std::string main_text = function_text(text, "main\\(\\)");
		std::size_t first = main_text.find("OpFunctionCall");
		std::size_t second = main_text.find("OpFunctionCall", first+1);
		ASSERT_NE(std::string::npos, second) << main_text;
		ASSERT_EQ(std::string::npos, main_text.find("OpFunctionCall", second+1)) << main_text;
		// The element is stored through the chain after the call.
		std::smatch m;
		std::string after = main_text.substr(second);
		ASSERT_TRUE(std::regex_search(after, m, std::regex("OpStore (%\\d+) %\\d+"))) << main_text;
		std::size_t chain = main_text.find(m[1].str()+" = OpAccessChain ");
		EXPECT_LT(first, chain) << main_text;
		EXPECT_LT(chain, second) << main_text;
		// The subscript, and an inout argument's value, are read before the first call.
		EXPECT_EQ(0u, count_lines(main_text.substr(first, second-first), "%\\d+ = OpLoad .*")) << main_text;
	}
}

}
