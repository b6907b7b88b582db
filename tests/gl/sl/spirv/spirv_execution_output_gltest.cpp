// Execution cases of names in the output: words that some GLSL version or
// driver reserves, and locals that hide a global an inlined or moved call
// reads; and what the language reads a module as passes the validator.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "tests/gl/sl/compute_runner.h"
#include "tests/gl/sl/spirv/execution_differential.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor::GL::SL;

namespace QorTest {
namespace OutputCases {
namespace {

const ExecutionCase cases[] =
{
	// GLSL reserves these words; the module may use them for what the program never sees.
	{ "reserved words as local names", R"(
struct half { int fixed; int common; };
int twice(int sample) { return sample*2; }
int cast(inout int input) { input += 1; return input*10; }
half make(int active) { half h; h.fixed = active; h.common = active + 1; return h; }
void main()
{
  int input = ia[0];
  int output = twice(input);
  int common = 0;
  for(int partition = 0; partition < ia[2]; ++partition)
    common += partition;
  half filter = make(ia[1]);
  int resource = cast(input);
  int gl_sum = common + output;
  int a__b = ia[0] + ia[2];
  results[0] = uint(input);
  results[1] = uint(output);
  results[2] = uint(common);
  results[3] = uint(filter.fixed*100 + filter.common);
  results[4] = uint(resource);
  results[5] = uint(gl_sum);
  results[6] = uint(a__b);
}
)", { 4, 6, 66, u(-706), 40, 72, 15 }, RESERVED_NAMES },
	// Words that a driver reserves past the versions GLSL names.
	{ "words reserved by drivers as local names", R"(
int twice(int packed)
{
  return packed*2;
}
int row_major(in int image1DShadow)
{
  int s = 0;
  for(int i = 0; i < image1DShadow; ++i)
    s += i*image1DShadow;
  return s;
}
void main()
{
  int packed = ia[0];
  int image1DShadow = twice(packed) + twice(ia[2]);
  int row_major_sum = row_major(ia[2]) + row_major(packed);
  results[0] = uint(image1DShadow);
  results[1] = uint(row_major_sum);
}
)",
		// 6+24; 12*66 + 3*3.
		{ 30, 801 }, RESERVED_NAMES },
	// A struct local named gl becomes variables of its members, which must not be built-ins.
	{ "a struct local named gl, and a gl_ local", R"(
struct P { int x; int y; };
void main()
{
  P gl;
  gl.x = ia[0];
  gl.y = 0;
  for(int i = 0; i < ia[2]; ++i)
    gl.y += gl.x;
  int gl_n = 0;
  for(int i = 0; i < ia[0]; ++i)
    gl_n += gl.y;
  results[0] = uint(gl.y);
  results[1] = uint(gl_n);
}
)",
		// 12*3; 3*36.
		{ 36, 108 }, RESERVED_NAMES },

	// A call copied in touches the global that a local of the caller hides;
	// every read after the local's scope must see the global.
	{ "local declared after the call in a loop", R"(
int i;
int g() { i += 1; return 1; }
void main()
{
  int a[5];
  a[0] = 10; a[1] = 11; a[2] = 12; a[3] = 13; a[4] = 14;
  i = ia[3];
  int n = 0;
  while(true)
  {
    int _e = a[i];
    int _f = g();
    if(!(_e + _f < 13))
      break;
    int i = 3;
    n += i + a[i];
  }
  results[0] = uint(n);
  results[1] = uint(i);
}
)",
		// Two rounds add 3+13 each; the third reads a[2]+1 = 13 and stops with i = 3.
		{ 32, 3 }, SHADOWED_NAMES },
	{ "local declared before the call in an if block", R"(
int i;
int g() { i += 2; return i; }
void main()
{
  i = ia[3];
  int s = 0;
  if(ia[0] > 0)
  {
    int i = 5;
    s += i + g();
    s += i;
  }
  results[0] = uint(s);
  results[1] = uint(i);
}
)",
		{ 12, 2 }, SHADOWED_NAMES },
	{ "local declared after the call in an if block", R"(
int i;
int g() { i += 2; return i; }
void main()
{
  i = ia[3]+1;
  int s = 0;
  if(ia[0] > 0)
  {
    s = g();
    int i = 10;
    s += i;
  }
  results[0] = uint(s);
  results[1] = uint(i);
}
)",
		{ 13, 3 }, SHADOWED_NAMES },
	{ "loop variable named like the global", R"(
int i;
int g() { i += 2; return i; }
void main()
{
  i = ia[3];
  int s = 0;
  for(int i = 0; i < 3; ++i)
    s += g()*10 + i;
  results[0] = uint(s);
  results[1] = uint(i);
}
)",
		// 20+0, 40+1, 60+2.
		{ 123, 6 }, SHADOWED_NAMES },
	{ "parameter named like the global, two levels deep", R"(
int i;
int g() { i += 2; return i; }
int f(int i) { return i*100 + g(); }
void main()
{
  i = ia[3]+1;
  results[0] = uint(f(7));
  results[1] = uint(i);
}
)",
		{ 703, 3 }, SHADOWED_NAMES },
	{ "global read after a nested call", R"(
int i;
int h() { i *= 3; return 1; }
int g() { return h() + i; }
void main()
{
  i = ia[3]+2;
  int r = 0;
  if(ia[0] > 0)
  {
    int i = 4;
    r = g()*10 + i;
  }
  results[0] = uint(r);
  results[1] = uint(i);
}
)",
		{ 74, 6 }, SHADOWED_NAMES },
	// The copy's a becomes a_1, and the caller's inner a, which hides the
	// outer one, is renamed too: to a name the copy leaves free.
	{ "caller's local renamed beside a renamed copy", R"(
int f(int x) { int a = x*2; return a + 1; }
void main()
{
  int a = ia[0];
  if(ia[2] > 0)
  {
    int a = f(ia[1]);
    results[0] = uint(a);
  }
  results[1] = uint(a);
}
)",
		{ u(-13), 3 }, SHADOWED_NAMES },
	// The parts of a split global take names that no local or parameter holds.
	{ "global array and struct split beside locals and parameters of the parts' names", R"(
struct Q { int a; int b; };
int ga[2];
Q gq;
int f(int ga_1) { return ga_1*2 + ga[1]; }
int g(int gq_a) { if(gq_a > 5) return gq_a*100 + gq.a; return gq.a; }
void main()
{
  ga[0] = ia[0];
  ga[1] = ia[1];
  gq.a = ia[2];
  gq.b = ia[3] + 4;
  int ga_1 = ia[2];
  int gq_b = 100;
  results[0] = uint(ga_1 + ga[1]*3);
  results[1] = uint(gq_b + gq.b);
  results[2] = uint(f(ia[0]));
  results[3] = uint(g(ia[2]));
  results[4] = uint(ga[0] + gq.a);
}
)",
		{ u(-9), 104, u(-1), 1212, 15 }, SHADOWED_NAMES },
	// The copy's local ga hides the global array, so it is renamed before the array is split.
	{ "global array split beside a copied local the inliner renamed", R"(
int ga[2];
int f(int x) { int ga = x*2; return ga + 1; }
void main()
{
  ga[0] = ia[0];
  ga[1] = ia[1];
  int r = f(ia[2]);
  results[0] = uint(r + ga[1]);
  results[1] = uint(ga[0]);
}
)",
		{ 18, 3 }, SHADOWED_NAMES },
	{ "local array split beside an inner local of a part's name", R"(
int twice(int la_0) { for(int i = 0; i < 1; ++i) la_0 *= 2; return la_0; }
void main()
{
  int la[2];
  la[0] = ia[0];
  la[1] = ia[1];
  if(ia[0] > 0)
  {
    int la_1 = ia[2];
    results[0] = uint(la[1] + la_1*10);
  }
  results[1] = uint(twice(la[0]) + la[1]);
}
)",
		{ 113, u(-1) }, SHADOWED_NAMES },
	// The copy's x and y clash with the caller's; y's new name is not that
	// of a function the caller calls after the copy.
	{ "copied local renamed past a function of the next name", R"(
int y_1(int v) { if(v > 0) return v + 1000; return v; }
int f(int p)
{
  int x = p*2;
  int y = p - 1;
  y *= y;
  x += y;
  return x*10 + y;
}
void main()
{
  int x = ia[0];
  int y = ia[1];
  int r = f(ia[2]) + x + y;
  results[0] = uint(r);
  results[1] = uint(y_1(x));
}
)",
		// f gives 1450 + 121.
		{ 1567, 1003 }, SHADOWED_NAMES },
	// The temporaries that hold a target's index and a matrix's columns do
	// not hide functions of their names called after them.
	{ "temporaries beside functions of their names", R"(
int k;
int g() { k += 1; return k; }
int _eval(int v) { if(v > 0) return v*2; return v; }
int _temp(int v) { if(v > 0) return v*3; return v; }
void main()
{
  k = ia[3];
  results[g()] = uint(g()*10);
  mat3 m3 = mat3(float(ia[0]));
  m3[0][1] = fa[0];
  mat2 m = mat2(m3*2.0);
  results[4] = uint(m[0][0]*10.0 + m[0][1]);
  results[5] = uint(_eval(ia[0]));
  results[6] = uint(_temp(ia[2]));
}
)",
		{ X, 20, X, X, 63, 6, 36 }, SHADOWED_NAMES },
	// A read-once initializer holding a call is not moved past a local that
	// hides the function, user's or built-in, in the same block or a nested
	// one; nor is a call inlined past one (q).
	{ "calls moved past locals that hide their functions", R"(
int h(int x) { if(x > 5) return x - 9; return x; }
int k(int a, int b)
{
  int m = max(a, b);
  int n = h(b);
  if(a > 0)
  {
    int max = a*2;
    int h = b + 1;
    if(m > 4) max += h;
    if(n != 4) h -= max;
    return max*100 + h;
  }
  return 0;
}
int twice_h(int x) { int y = h(x); return y*2; }
int twice_max(int a, int b) { int y = max(a, b); return y*2; }
int q(int a)
{
  int h = a*3;
  int max = a - 20;
  return twice_h(a) + twice_max(h, max)*10 + h + max;
}
void main()
{
  int n = h(ia[2]);
  int h = ia[0] + 1;
  if(n != 4) h ^= ia[1];
  results[0] = uint(h);
  int m = max(ia[0], ia[2]);
  int max = ia[1]*2;
  if(m > 4) max += ia[2];
  results[1] = uint(max);
  int r = k(ia[0], ia[2]);
  if(h != 0) r += h;
  results[2] = uint(r);
  results[3] = uint(q(ia[2]));
}
)",
		// h(12) is 3; k gives 19*100 + 13 - 19, q 6 + 720 + 36 - 8.
		{ u(-3), u(-2), 1891, 754 }, SHADOWED_NAMES },
	// The second copy's result is renamed beside the first's, which took its
	// name without asking once the stage's names were gathered.
	{ "results of two copies in one block", R"(
ivec2 pt(int i, int count) { return ivec2(i*count, i*3 + 1); }
ivec3 hemi(int u, int v) { int a = u*2; int r = v*v + 1; return ivec3(a*r, a, v); }
void main()
{
  vec3 n = normalize(vec3(fa[0], fa[1], fa[3]));
  vec3 t = normalize(abs(n.x) > abs(n.y) ? vec3(-n.z, 0.0, n.x) : vec3(0.0, -n.z, n.y));
  mat3 frame = mat3(t, cross(n, t), n);
  ivec3 sum = ivec3(0);
  for(int i = 0; i < ia[0]; ++i)
  {
    ivec2 uv = pt(i, ia[2]);
    ivec3 d = hemi(uv.x, uv.y);
    sum += d;
  }
  results[0] = uint(sum.x);
  results[1] = uint(sum.y);
  results[2] = uint(sum.z);
  results[3] = uint(frame[2][2]*100.0);
}
)",
		{ 2808, 72, 12, 82 }, SHADOWED_NAMES },
	// A branch whose condition folds goes into the enclosing block, where
	// its locals would hide the functions called after it.
	{ "locals of a folded branch named like functions and built-ins", R"(
int h(int x) { if(x > 5) return x*3; return x; }
int h0(int x) { if(x > 0) return x; return x - 4; }
void main()
{
  if(36 != 29)
  {
    int h = ia[1];
    int clamp = ia[0];
    int abs = ia[2];
    int min = 1;
    int h0 = 0;
    for(int i = 0; i < ia[2]; ++i)
    {
      h += i;
      clamp += h;
      abs -= 1;
      min *= -1;
      h0 += min*i;
    }
    results[0] = uint(h);
    results[1] = uint(clamp);
    results[2] = uint(abs);
    results[3] = uint(min);
    results[4] = uint(h0);
  }
  results[5] = uint(h(ia[2]));
  results[6] = uint(clamp(ia[0], 0, 2));
  results[7] = uint(abs(ia[1]));
  results[8] = uint(min(ia[0], ia[2]));
  results[9] = uint(h0(ia[3]));
}
)",
		// h is -7 + 0 + ... + 11; clamp adds each h to 3; h0 is 1 - 2 + 3 - ... + 11.
		{ 59, 205, 0, 1, 6, 36, 2, 7, 3, u(-4) }, SHADOWED_NAMES },
	{ "locals of folded branches of one name, and one named like a member of a nameless block", R"(
void main()
{
  if(true)
  {
    int x = ia[0];
    for(int i = 0; i < ia[2]; ++i)
      x += i;
    results[0] = uint(x);
  }
  if(1 < 2)
  {
    int x = ia[1];
    for(int i = 0; i < ia[2]; ++i)
      x -= i;
    results[1] = uint(x);
  }
  if(true)
  {
    int ia = 5;
    for(int i = 0; i < 3; ++i)
      ia += i;
    results[2] = uint(ia);
  }
  results[3] = uint(ia[1]);
}
)",
		{ 69, u(-73), 8, u(-7) }, SHADOWED_NAMES },
};

const CaseTable table(cases);

INSTANTIATE_TEST_SUITE_P(Groups, ExecutionDifferentialTest, testing::Values(RESERVED_NAMES, SHADOWED_NAMES),
	group_name);

// What the language reads a module as must also be valid SPIR-V, with the
// optimiser and without: the driver accepts some invalid constants.  A
// specialisation constant stays out of the cases, whose GLSL is not specialised.
TEST(SpirVExecutionLanguageReading, OutputPassesTheValidator)
{
	std::vector<std::pair<std::string, std::string>> sources = { { "specialisation constant written as an expression",
		"const int K = -6;\nlayout(constant_id=3) const int SC = -K*2;\nvoid main() { results[0] = uint(SC); }\n" } };
	for(const ExecutionCase& c: get_cases())
		if(c.group==LANGUAGE_READING)
			sources.emplace_back(c.name, c.source);
	for(const auto& s: sources)
		for(bool optimize: { true, false })
		{
			ToolResult val = run_spirv_val(compile_spirv(std::string(header)+s.second, optimize), "spv1.5");
			EXPECT_EQ(0, val.status) << "'" << s.first << "'" << (optimize ? "" : " without the optimiser") << ": " << val.output;
		}
}

// Constants computed from specialisation constants follow the values the
// driver is given, also where they convert to float or a vector is built
// from such a vector, and so do array sizes computed from them without a
// name; valid SPIR-V, with the optimiser and without.  Our GLSL is not
// specialised, so only SPIR-V runs.
TEST(SpirVExecutionLanguageReading, ConstantsFollowSpecialisedValues)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	const char source[] = R"(
layout(constant_id = 3) const int SC = 7;
layout(constant_id = 4) const bool SB = true;
const int D = SC*2 + 1;
const int E = SB ? SC : -SC;
const ivec2 W = ivec2(D, E - 1);
const float G = float(SC)*0.5;
int ga[SC*2 - 4];
const ivec3 T = ivec3(W, 5);
void main()
{
  int a[D];
  int la[(SC & 3) + 1];
  for(int i = 0; i < D; ++i)
    a[i] = i;
  for(int i = 0; i < SC*2 - 4; ++i)
    ga[i] = i*2;
  for(int i = 0; i <= (SC & 3); ++i)
    la[i] = i + 1;
  results[0] = uint(D);
  results[1] = uint(E);
  results[2] = uint(W.y + ia[0]);
  results[3] = uint(G*2.0);
  results[4] = uint(a[D - 1]);
  results[5] = uint(ga[SC*2 - 5]);
  results[6] = uint(la[SC & 3]);
  results[7] = uint(T.x + T.y*100 + T.z*10000);
  const ivec4 L = ivec4(2, W, 3);
  results[8] = uint(L.x + L.y*10 + L.z*1000 + L.w*100000);
  ivec3 n = ivec3(W, 1);
  results[9] = uint(n.x + n.y*100 + n.z*10000);
}
)";
	struct Specialisation
	{
		std::vector<std::pair<GLuint, GLuint>> values;
		std::vector<std::uint32_t> expected;
	};
	const Specialisation runs[] =
	{
		{ { }, { 15, 7, 9, 7, 14, 18, 4, 50615, 306152, 10615 } },
		{ { { 3, 20 } }, { 41, 20, 22, 20, 40, 70, 1, 51941, 319412, 11941 } },
		{ { { 3, 20 }, { 4, 0 } }, { 41, u(-20), u(-18), 20, 40, 70, 1, 47941, 279412, 7941 } }
	};
	for(bool optimize: { true, false })
	{
		std::vector<std::uint32_t> words = compile_spirv(std::string(header)+source, optimize);
		ToolResult val = run_spirv_val(words, "spv1.5");
		EXPECT_EQ(0, val.status) << (optimize ? "" : "without the optimiser: ") << val.output;
		for(const Specialisation& r: runs)
		{
			std::string error;
			std::vector<std::uint32_t> buffer = ComputeRunner::run({ { GL_COMPUTE_SHADER, std::string(), words, r.values } },
				initial_buffer(), error);
			ASSERT_EQ("", error) << run_spirv_dis(words);
			for(unsigned i=0; i<r.expected.size(); ++i)
				EXPECT_EQ(r.expected[i], buffer[results_offset+i]) << "results[" << i << "] with " << r.values.size()
					<< " values" << (optimize ? "" : " without the optimiser");
		}
	}
}

}
} // namespace OutputCases
} // namespace QorTest
