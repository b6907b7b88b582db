// Execution cases of the optimiser's moves: a value it copies or keeps
// must still be the one the module reads there.  The module's own text,
// read by glslang, must also give the results worked out by hand.
#include <cstdint>
#include "tests/gl/sl/spirv/execution_differential.h"

namespace QorTest {
namespace OptimisedOrderCases {
namespace {

// Each row gives a name, a whole GLSL source, the values of results from slot 0 upwards, and a
// group. The values are worked out with ia[0] to ia[3] starting as 3, -7, 12 and 0. Bounds and
// conditions read from ia can't be folded, so replacing them with literals may leave a row with no
// move to test. X fills a slot the shader never stores to, and u() wraps a negative result because
// results is unsigned. Example, the last loop of the completed-round row: k = 1 continues with s =
// 1, k = 2 falls through with s = 10, so t = 11.
const ExecutionCase cases[] =
{

	// What the optimiser moves or drops after the order is fixed: a value goes
	// into its reader only when no other read sees it, and an assignment that
	// may be skipped leaves the earlier value alive.
	{ "a value read in an if condition and after the if", R"(
int g;
int tick() { g += 1; return g; }
void main()
{
  g = ia[0];
  bool u = tick() > 1;
  if(!u) { u = ia[1] > 0; }
  results[0] = u ? 1u : 0u;
  results[1] = uint(tick());
}
)",
		{ 1, 5 }, OPTIMISED_ORDER },
	{ "a value read before and after a loop or nested branches that may assign it", R"(
int g;
int tick() { g += 1; return g; }
void main()
{
  g = ia[0];
  int u = tick();
  int c = u + 1;
  for(int i = 0; i < ia[0]; ++i) { if(i == 5) { u = 7; } }
  results[0] = uint(u*10 + c);
  int w = tick();
  int d = w;
  if(ia[0] > 0) { if(ia[1] > 0) { w = 2; } } else { w = 3; }
  results[1] = uint(w*10 + d);
  results[2] = uint(tick());
}
)",
		{ 45, 55, 6 }, OPTIMISED_ORDER },
	{ "a split right operand of && beside a value read after it", R"(
int n;
bool c(bool v) { n += 1; return v; }
void main()
{
  n = 0;
  bool t = ia[0] > 0;
  bool b = c(!t) && c(t);
  bool o = c(t) || c(!t);
  results[0] = b ? 1u : 0u;
  results[1] = o ? 1u : 0u;
  results[2] = uint(n);
}
)",
		{ 0, 1, 2 }, OPTIMISED_ORDER },
	{ "assignments in operands that may be skipped", R"(
void main()
{
  int y = ia[1];
  int z = ia[0] > 100 ? (y = 7) : 3;
  int w = ia[2];
  bool t = ia[0] > 100 && (w = 5) > 0;
  int u = ia[3];
  bool s = ia[0] > 1 || (u = 9) > 0;
  int p = ia[0];
  ia[0] > 100 ? (p = 7) : 3;
  int q = ia[1];
  ia[0] > 100 && (q = 5) > 0;
  int v = ia[0];
  if(ia[1] > 0) v = 8;
  results[0] = uint(y);
  results[1] = uint(z);
  results[2] = uint(w);
  results[3] = t ? 1u : 0u;
  results[4] = uint(u);
  results[5] = s ? 1u : 0u;
  results[6] = uint(p);
  results[7] = uint(q);
  results[8] = uint(v);
}
)",
		{ u(-7), 3, 12, 0, 0, 1, 3, u(-7), 3 }, OPTIMISED_ORDER },
	{ "a copy of an array taken before a store whose subscript assigns", R"(
int g;
void main()
{
  int e[2];
  e[0] = 5;
  e[1] = ia[0] + 1;
  int f[2] = e;
  e[(g = 1)] = 60;
  results[0] = uint(f[1]);
  results[1] = uint(e[1]);
  results[2] = uint(g);
}
)",
		{ 4, 60, 1 }, OPTIMISED_ORDER },
	{ "an inout argument's subscript reads the member the call changes", R"(
struct S { ivec4 v; int k; };
S g1;
void f(inout int p) { g1.v[1] = 2; p += 10; }
void main()
{
  g1.v = ivec4(ia[3]+1);
  g1.k = ia[0];
  f(g1.v[g1.v[1] & 3]);
  results[0] = uint(g1.v[0]);
  results[1] = uint(g1.v[1]);
  results[2] = uint(g1.v[2]);
  results[3] = uint(g1.v[3]);
}
)",
		// p is g1.v[1] = 1 going in; the call's 2 is overwritten by 11.
		{ 1, 11, 1, 1 }, OPTIMISED_ORDER },
	{ "empty branches and loops whose conditions assign", R"(
void main()
{
  int x = 0;
  if((x = ia[0]) > 0) { }
  int n = 0;
  for(int i = 0; (n = i) < ia[0]; ++i) { }
  int m = 0;
  for(int i = 0; i < 2; m += ia[2]) { ++i; }
  results[0] = uint(x);
  results[1] = uint(n);
  results[2] = uint(m);
}
)",
		{ 3, 3, 24 }, OPTIMISED_ORDER },
	{ "a value read past a local that shadows what it reads", R"(
struct Q { ivec2 v; int a[4]; };
Q g0;
int f(out int p)
{
  p = g0.v[0];
  ivec3 g0 = ivec3(ia[2]);
  g0.y -= p;
  return g0.y;
}
void main()
{
  g0.v = ivec2(ia[0], ia[1]);
  int a;
  results[0] = uint(f(a));
  results[1] = uint(a);
  int q = g0.v[1];
  if(ia[0] > 0)
  {
    ivec2 g0 = ivec2(ia[2]);
    g0.x += q;
    results[2] = uint(g0.x);
  }
}
)",
		{ 9, 3, 5 }, OPTIMISED_ORDER },
	{ "a value read in a loop that an inner loop changes", R"(
void main()
{
  int e;
  if(ia[1] > 0) e = ia[2]; else e = ia[3] + ia[0];
  int l = e;
  int w = 0;
  while(w++ < 3)
  {
    results[w] = uint(l);
    if(ia[0] > 0)
    {
      int v = 0;
      while(v++ < 1)
        l *= 2;
    }
  }
  results[0] = uint(l);
}
)",
		{ 24, 3, 6, 12 }, OPTIMISED_ORDER },
	{ "a copy of a global read in a loop whose body changes the global", R"(
int g;
void tick() { g += 1; }
void main()
{
  g = ia[0];
  int l = g;
  for(int i = 0; i < 3; i++)
  {
    results[i] = uint(l);
    tick();
  }
  results[3] = uint(g);
}
)",
		{ 3, 3, 3, 6 }, OPTIMISED_ORDER },
	{ "a value written by a loop's increment, which runs only after a completed round", R"(
void main()
{
  int x = ia[0];
  for(int i = 0; i < ia[3]; x = 7) i++;
  results[0] = uint(x);
  int y = ia[0];
  for(int i = 0; i < ia[3]; i += (y = 7)) { }
  results[1] = uint(y);
  int w = ia[0];
  for(int k = 0; k < 2; k += 1 + (w = 5)) { if(ia[0] > 0) break; }
  results[2] = uint(w);
  int c = ia[0];
  for(int k = 0; k < 3; c = 9) { k++; if(k > 1) continue; }
  results[3] = uint(c);
  int s = ia[0];
  int t = 0;
  for(int k = 0; k < 2; t += s) { k++; s = 1; if(k < 2) continue; s = 10; }
  results[4] = uint(t);
}
)",
		{ 3, 3, 3, 9, 11 }, OPTIMISED_ORDER },
	{ "values written by the increment of a loop inside an if, read after it and in its else", R"(
void main()
{
  int x = ia[0];
  ivec2 v = ivec2(ia[1], ia[2]);
  int e[2];
  e[0] = ia[2];
  e[1] = ia[0];
  ivec2 w = ivec2(ia[0]);
  if(ia[0] > 0)
  {
    for(int i = 0; i < ia[3]; x = 7) i++;
    for(int i = 0; i < ia[3]; v.x = 8) i++;
    for(int i = 0; i < ia[3]; e[1] = 9) i++;
    for(int i = 0; i < ia[3]; w = ivec2(1)) i++;
  }
  results[0] = uint(x);
  results[1] = uint(v.x);
  results[2] = uint(e[1]);
  results[3] = uint(w.y);
  int y = ia[2];
  if(ia[3] > 0)
  {
    for(int i = 0; i < ia[3]; y = 7) i++;
  }
  else
    results[4] = uint(y);
}
)",
		{ 3, u(-7), 3, 3, 12 }, OPTIMISED_ORDER },
	{ "a loop's increment in a helper that stays a call", R"(
int last(int a)
{
  int x = a;
  for(int i = 0; i < ia[3]; x = 7) i++;
  if(a > 100)
    return 0;
  return x;
}
void main()
{
  results[0] = uint(last(ia[0]));
  results[1] = uint(last(ia[2]));
}
)",
		{ 3, 12 }, OPTIMISED_ORDER },
	{ "a loop's increment that reads the loop's own variable", R"(
void main()
{
  int z = ia[2];
  for(int i = 0; i < ia[0]; z = i) i++;
  results[0] = uint(z);
}
)",
		{ 3 }, OPTIMISED_ORDER },
	{ "a loop that never runs still runs its initialiser", R"(
int bump()
{
  results[5] = 11u;
  return 1;
}
void main()
{
  int y = ia[3];
  for(y = 6; false; ) results[1] = 1u;
  results[0] = uint(y);
  for(int i = bump(); false; i++) results[2] = 2u;
  const bool never = false;
  int z = ia[3];
  for(z = 4; never; ) { }
  results[3] = uint(z);
  int q = ia[3];
  for(q = 2; 1 > 2; q++) results[6] = 3u;
  results[4] = uint(q);
}
)",
		{ 6, X, X, 4, 2, 11 }, OPTIMISED_ORDER },
	// The effects of reset are asked for after its loop was marked to go.
	{ "a call to a function whose loop never runs, from an empty loop", R"(
int g;
int bump()
{
  g += 2;
  return g;
}
int reset()
{
  for(g = bump(); false; ) { }
  return g;
}
void main()
{
  g = ia[3];
  for(int k = 0; k < 5; k += reset()) { }
  for(int k = reset(); k < 3; k++) { }
  results[0] = uint(g);
}
)",
		// k steps 0, 2, 6; the second loop's reset leaves 6.
		{ 6 }, OPTIMISED_ORDER },
	// The initialiser reaches past a loop of no round, though the body overwrites it.
	{ "an initialiser's value past a loop that runs no round", R"(
void main()
{
  int p = ia[1];
  for(p = ia[2]; ia[0] > 1000; ) { p = ia[3]; }
  results[0] = uint(p*7);
}
)",
		{ 84 }, OPTIMISED_ORDER },
	// A constant branch stays where its declaration would clash outside it,
	// but a loop of no round in it goes.
	{ "a loop of no round in a constant branch that declares a name in use", R"(
void main()
{
  int g = ia[0];
  if(true)
  {
    int g = ia[2];
    results[g & 7] = uint(g);
    while(false) { }
  }
  results[0] = uint(g);
}
)",
		{ 3, X, X, X, 12 }, OPTIMISED_ORDER },
	{ "a loop of no round beside a call in a constant branch that declares a global's name", R"(
struct HS { int a[3]; ivec2 v; };
int h0;
int h1;
HS hs;
HS hmk(int p)
{
  HS s;
  s.a[0] = p; s.a[1] = h0++; s.a[2] = p * 2; s.v = ivec2(p, h1);
  return s;
}
void main()
{
  h0 = ia[0]; h1 = ia[1]; hs = hmk(ia[3] - 1);
  if(true)
  {
    int h0 = min(ia[3], ia[3] - 1);
    results[8 + (h0 & 7)] = uint(h0);
    while(0 > 1) { }
    hmk(h1);
  }
  results[0] = uint(h0); results[1] = uint(hs.a[1]); results[2] = uint(hs.a[2]);
}
)",
		{ 5, 3, u(-2), X, X, X, X, X, X, X, X, X, X, X, X, u(-1) }, OPTIMISED_ORDER },
	// A return in a later round hands back what an earlier round assigned
	// after it.
	{ "a return inside a loop hands back what earlier rounds assigned after it", R"(
void f(out int x, int n) { x = 0; for(int i = 0; i < n; i++) { if(i == 1) return; x = i + 10; } x = 5; }
void h(inout int x, int n) { for(int i = 0; i < n; i++) { for(int j = 0; j < 2; j++) if(i == 2 && j == 1) return; x = 20 + i; } x = 7; }
void k(int n) { results[2] = 0u; for(int i = 0; i < n; i++) { if(i == 1) return; results[2] = uint(i + 30); } results[2] = 5u; }
void w(out int x, int n) { x = 0; int i = 0; while(i < n) { if(i == 1) return; x = i + 40; i++; } x = 5; }
void main()
{
  int v;
  f(v, ia[0]);
  results[0] = uint(v);
  int t = ia[2];
  h(t, ia[0]);
  results[1] = uint(t);
  k(ia[0]);
  int u;
  w(u, ia[0]);
  results[3] = uint(u);
}
)",
		{ 10, 21, 30, 40 }, OPTIMISED_ORDER },
	// A swizzle of a swizzle names the inner one's components, not the vector's.
	{ "stores through a swizzle of a swizzle", R"(
struct Q { ivec3 p; };
void set7(out int x) { x = 7; }
void main()
{
  ivec2 v = ivec2(ia[0], ia[1]);
  v.yx.x = 10;
  v.xy.x = 20;
  results[0] = uint(v.x);
  results[1] = uint(v.y);
  ivec3 w = ivec3(ia[0], ia[1], ia[2]);
  w.zy.x = 50;
  results[2] = uint(w.yz.y);
  Q q;
  q.p = ivec3(ia[0], ia[1], ia[2]);
  q.p.zx.y = 9;
  q.p.xz.y = 8;
  results[3] = uint(q.p.x);
  results[4] = uint(q.p.z);
  ivec2 u = ivec2(ia[2], ia[0]);
  u.xy.x = 1;
  set7(u.yx.x);
  results[5] = uint(u.x);
  results[6] = uint(u.y);
}
)",
		{ 20, 10, 50, 9, 8, 1, 7 }, OPTIMISED_ORDER },
};

// Built from the whole array, so it has to stay below cases: objects at namespace scope in one
// source file are initialised in the order they are defined, and a table placed higher could read
// rows that are not filled in yet. The unnamed namespace keeps cases and table local to this
// source file, which lets another case file use the same two names.
const CaseTable table(cases);

// GoogleTest makes one set of parameterised tests per listed value, and the value is a group, not
// a row: the rows above share OPTIMISED_ORDER and therefore run under a single parameter. A row
// given another group would get no test from this statement until that group is added to Values.
// group_name supplies the last part of the test name, so what it returns has to be unique within
// the list and made of characters GoogleTest accepts in a name.
INSTANTIATE_TEST_SUITE_P(Groups, ExecutionDifferentialTest, testing::Values(OPTIMISED_ORDER),
	group_name);

}
} // namespace OptimisedOrderCases
} // namespace QorTest
