// Execution cases of the order of evaluation: arguments, targets, subscripts
// and operands are evaluated once and left to right, out arguments are
// written back after the call, and the statements the order normaliser
// splits keep that order, whatever order a driver would choose.
#include <cstdint>
#include "tests/gl/sl/spirv/execution_differential.h"

namespace QorTest {
namespace OrderCases {
namespace {

// Rows depend on ia starting as 3, -7, 12, 0 for each of them: some store to ia, yet later rows
// expect the starting values again. Within a row the changed value counts. In the grab row,
// grab(50) returns 0, ia[3] = 7 follows, then grab(60) returns that 7 and leaves 60, giving 60*100
// + 7 = 6007. Results often pack several values into decimal digits, so one wrong order shows as
// one wrong digit. How often a helper is called is part of a row: a second call can keep it from
// being inlined and change what is tested.
const ExecutionCase cases[] =
{
	{ "whole variables", R"(
void get(out int v)
{
  v = ia[0] + 4;
}
void twice(inout int v)
{
  v = v*2 + 1;
}
void pass_on(out int v)
{
  get(v);
  v += 1;
}
void main()
{
  int a = 0;
  get(a);
  results[0] = uint(a);
  int b = ia[0];
  twice(b);
  results[1] = uint(b);
  twice(b);
  results[2] = uint(b);
  get(b);
  results[3] = uint(b);
  pass_on(a);
  results[4] = uint(a);
}
)", { 7, 7, 15, 7, 8 }, OUT_PARAMETERS },
	{ "array elements with an index evaluated once", R"(
int counter;
int next()
{
  counter += 1;
  return counter;
}
void twice(inout int v)
{
  v = v*2 + 1;
}
void get(out int v)
{
  v = ia[0] + 4;
}
void main()
{
  counter = 0;
  int a[4];
  a[0] = 10; a[1] = 20; a[2] = 30; a[3] = 40;
  twice(a[next()]);
  int i = ia[3];
  twice(a[i++]);
  get(a[i + next()]);
  twice(ia[ia[3] + 1]);
  results[0] = uint(a[0]); results[1] = uint(a[1]); results[2] = uint(a[2]); results[3] = uint(a[3]);
  results[4] = uint(i); results[5] = uint(counter); results[6] = uint(ia[1]);
}
)", { 21, 41, 30, 7, 1, 2, u(-13) }, OUT_PARAMETERS },
	{ "vector components", R"(
void get(out int v)
{
  v = ia[0] + 4;
}
void twice(inout int v)
{
  v = v*2 + 1;
}
void main()
{
  ivec3 v = ivec3(1, 2, 3);
  get(v.y);
  twice(v.z);
  int i = ia[3];
  twice(v[i++]);
  results[0] = uint(v.x); results[1] = uint(v.y); results[2] = uint(v.z); results[3] = uint(i);
}
)", { 3, 7, 7, 1 }, OUT_PARAMETERS },
	// An in parameter is the function's own copy, never a stage input.
	{ "in parameters", R"(
int plus_one(in int v)
{
  v += 1;
  return v;
}
int sum_below(in int n)
{
  int s = 0;
  for(int i = 0; i < n; ++i)
    s += i;
  return s;
}
void scale(in int f, inout int v)
{
  for(int i = 0; i < 2; ++i)
    v *= f;
}
void main()
{
  int a = ia[0];
  results[0] = uint(plus_one(a));
  results[1] = uint(a);
  results[2] = uint(sum_below(ia[2]) + sum_below(a));
  int b = ia[1];
  scale(ia[0], b);
  results[3] = uint(b);
}
)",
		// 3+1; a stays 3; 66+3; -7*3*3.
		{ 4, 3, 69, u(-63) }, OUT_PARAMETERS },
	{ "swizzles of several components", R"(
void pair(out ivec2 p)
{
  p = ivec2(ia[0], ia[2]);
}
void swap(inout ivec2 p)
{
  p = p.yx;
}
void main()
{
  ivec4 v = ivec4(1, 2, 3, 4);
  pair(v.wy);
  swap(v.xz);
  results[0] = uint(v.x); results[1] = uint(v.y); results[2] = uint(v.z); results[3] = uint(v.w);
  ivec2 w[2];
  w[0] = ivec2(1, 2); w[1] = ivec2(3, 4);
  int j = ia[3];
  swap(w[j++].yx);
  results[4] = uint(w[0].x); results[5] = uint(w[0].y); results[6] = uint(w[1].x); results[7] = uint(j);
}
)", { 3, 12, 1, 3, 2, 1, 3, 1 }, OUT_PARAMETERS },
	{ "struct members and whole structs", R"(
struct Pair { int a; ivec2 b; int c[2]; };
void get(out int v)
{
  v = ia[0] + 4;
}
void twice(inout int v)
{
  v = v*2 + 1;
}
void shift(inout Pair q)
{
  q.a += 1;
  q.b.x -= 1;
}
void main()
{
  Pair p;
  p.a = 1; p.b = ivec2(2, 3);
  get(p.a);
  twice(p.b.y);
  results[0] = uint(p.a); results[1] = uint(p.b.x); results[2] = uint(p.b.y);
  shift(p);
  results[3] = uint(p.a); results[4] = uint(p.b.x); results[5] = uint(p.b.y);
  p.c[0] = 0; p.c[1] = 0;
  int i = ia[3];
  get(p.c[++i]);
  results[6] = uint(p.c[0]); results[7] = uint(p.c[1]); results[8] = uint(i);
}
)", { 7, 2, 7, 8, 1, 7, 0, 7, 1 }, OUT_PARAMETERS },
	{ "calls inside loops", R"(
void acc(inout int total, int v)
{
  total += v;
}
void square(out int d, int v)
{
  d = v*v;
}
void main()
{
  int s = 0;
  for(int i = 0; i < 4; ++i)
    acc(s, i + ia[0]);
  int sq[3];
  for(int i = 0; i < 3; ++i)
    square(sq[i], i + 1);
  results[0] = uint(s); results[1] = uint(sq[0]); results[2] = uint(sq[1]); results[3] = uint(sq[2]);
}
)", { 18, 1, 4, 9 }, OUT_PARAMETERS },
	{ "callees that return early", R"(
void limit(inout int v, int hi)
{
  if(v > hi)
  {
    v = hi;
    return;
  }
  v += 100;
}
bool find(out int where, int key)
{
  where = -1;
  for(int i = 0; i < 4; ++i)
    if(ia[i] == key)
    {
      where = i;
      return true;
    }
  return false;
}
void main()
{
  int a = 50; limit(a, 10);
  int b = 5; limit(b, 10);
  int w = 0; int x = 0; uint found = 0u;
  if(find(w, 12))
    found += 1u;
  if(find(x, 99))
    found += 2u;
  results[0] = uint(a); results[1] = uint(b); results[2] = uint(w); results[3] = uint(x); results[4] = found;
}
)", { 10, 105, 2, u(-1), 1 }, OUT_PARAMETERS },
	{ "compound assignments", R"(
struct Bag { int n[3]; };
int counter;
int next()
{
  counter += 1;
  return counter;
}
void main()
{
  counter = 0;
  int a[4];
  a[0] = 10; a[1] = 20; a[2] = 30; a[3] = 40;
  int i = ia[3];
  a[i++] += 1;
  a[i++] -= 5;
  a[next()] *= 3;
  a[next() + 1] /= 7;
  ia[--i] += 100;
  ivec3 v = ivec3(1, 2, 3);
  int j = ia[3];
  v[j++] += 10;
  results[0] = uint(a[0]); results[1] = uint(a[1]); results[2] = uint(a[2]); results[3] = uint(a[3]);
  results[4] = uint(i); results[5] = uint(counter); results[6] = uint(ia[1]);
  results[7] = uint(v.x); results[8] = uint(v.y); results[9] = uint(j);
  Bag g;
  g.n[0] = 1; g.n[1] = 2; g.n[2] = 3;
  int k = ia[3];
  g.n[k++] *= 5;
  g.n[++k] += 10;
  results[10] = uint(g.n[0]); results[11] = uint(g.n[2]); results[12] = uint(k);
  mat2 m = mat2(1.0);
  int c = ia[3];
  m[c++][1] += 3.0;
  results[13] = uint(m[0][1]); results[14] = uint(c);
}
)", { 11, 45, 30, 5, 1, 2, 93, 11, 2, 1, 5, 13, 2, 3, 1 }, TARGETS_EVALUATED_ONCE },
	{ "increments and decrements", R"(
int counter;
int next()
{
  counter += 1;
  return counter;
}
void main()
{
  counter = 0;
  int a[4];
  a[0] = 10; a[1] = 20; a[2] = 30; a[3] = 40;
  int i = ia[3];
  a[i++]++;
  ++a[i++];
  int x = a[i++]--;
  int y = --a[next()];
  uint w[2];
  w[0] = 0u; w[1] = 7u;
  int k = ia[3];
  w[k++]--;
  ivec3 v = ivec3(5, 6, 7);
  int j = ia[3];
  v[j++]++;
  results[0] = uint(a[0]); results[1] = uint(a[1]); results[2] = uint(a[2]); results[3] = uint(a[3]);
  results[4] = uint(i); results[5] = uint(x); results[6] = uint(y); results[7] = uint(counter);
  results[8] = w[0]; results[9] = w[1]; results[10] = uint(k);
  results[11] = uint(v.x); results[12] = uint(v.y); results[13] = uint(j);
}
)", { 11, 20, 29, 40, 3, 30, 20, 1, 0xFFFFFFFFu, 7, 1, 6, 6, 1 }, TARGETS_EVALUATED_ONCE },
	{ "stores to swizzles of several components", R"(
int counter;
int next()
{
  counter += 1;
  return counter;
}
void main()
{
  counter = 0;
  ivec4 v[3];
  v[0] = ivec4(0); v[1] = ivec4(0); v[2] = ivec4(0);
  int i = ia[3];
  v[i++].xy = ivec2(5, 6);
  v[i++].wz = ivec2(7, 8);
  v[next()].yx += ivec2(1, 2);
  results[0] = uint(v[0].x); results[1] = uint(v[0].y); results[2] = uint(v[1].x); results[3] = uint(v[1].y);
  results[4] = uint(v[1].z); results[5] = uint(v[1].w); results[6] = uint(v[2].x + v[2].y + v[2].z + v[2].w);
  results[7] = uint(i); results[8] = uint(counter);
}
)", { 5, 6, 2, 1, 8, 7, 0, 2, 1 }, TARGETS_EVALUATED_ONCE },
	{ "assignments and increments", R"(
void main()
{
  int s = 0;
  int v = (s += ia[0]);
  int t = 1;
  int w = (t = ia[2]);
  int p = ia[0];
  int x = p++;
  int y = --p;
  int z = p--;
  uint k = ua[0];
  uint m = k--;
  results[0] = uint(s); results[1] = uint(t); results[2] = uint(p); results[3] = k;
}
)", { 3, 12, 2, 4 }, UNUSED_INITIALISERS },
	{ "calls writing a global and the buffer", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
int store(int at, int x)
{
  results[at] = uint(x);
  return x;
}
void main()
{
  hits = 0;
  int v = bump();
  int w = bump();
  int a = store(5, ia[2]);
  int b = store(6, ia[0]);
  results[0] = uint(hits);
}
)", { 2, X, X, X, X, 12, 3 }, UNUSED_INITIALISERS },
	{ "side effects in larger initialisers, nested blocks and callees", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
int helper(int x)
{
  int unused = bump();
  return x;
}
void main()
{
  hits = 0;
  int s = ia[3];
  ivec2 g = ivec2(s++, 1);
  int v = 1 + bump();
  for(int i = 0; i < 3; ++i)
  {
    int w = bump();
  }
  if(ia[0] == 3)
  {
    int z = (s += 10);
  }
  results[0] = uint(s); results[1] = uint(hits);
  results[2] = uint(helper(1) + helper(2)); results[3] = uint(hits);
}
)", { 11, 4, 3, 6 }, UNUSED_INITIALISERS },
	{ "calls writing an out argument", R"(
int fill(out int d, int v)
{
  d = v*3;
  return 1;
}
void main()
{
  int d = 0;
  int e = 0;
  int unused = fill(d, ia[0]);
  int unused_too = fill(e, ia[2]);
  results[0] = uint(d); results[1] = uint(e);
}
)", { 9, 36 }, UNUSED_INITIALISERS },
	{ "a call before a read of the global it writes", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
void main()
{
  hits = 0;
  int a = bump();
  results[0] = uint(hits);
  results[1] = uint(a + bump() - 2);
}
)", { 1, 1 }, CALL_ORDER },
	{ "a call before writes and calls touching the same", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
int doubled()
{
  hits *= 2;
  return hits;
}
int grab(int v)
{
  int old = ia[3];
  ia[3] = v;
  return old;
}
void main()
{
  hits = 0;
  int a = bump();
  hits = 10;
  results[0] = uint(a);
  hits = 0;
  int c = bump();
  int b = doubled();
  results[1] = uint(c*10 + b);
  int g = grab(50);
  ia[3] = 7;
  results[2] = uint(g + ia[3]);
  int h = grab(60);
  results[3] = uint(ia[3]*100 + h);
}
)", { 1, 12, 7, 6007 }, CALL_ORDER },
	{ "a call not moved into a loop, a branch or an expression reading its global", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
void main()
{
  hits = 0;
  int a = bump();
  int total = 0;
  for(int i = 0; i < 3; ++i)
    total += a;
  results[0] = uint(total); results[1] = uint(hits);
  int b = bump();
  if(ia[3] != 0)
    results[2] = uint(b);
  results[3] = uint(hits);
  int c = bump();
  results[4] = uint(hits*10 + c);
}
)", { 3, 1, X, 2, 33 }, CALL_ORDER },
	{ "a call before a read of its out argument", R"(
int put(out int d, int v)
{
  d = v;
  return v + 1;
}
void main()
{
  int k = 0;
  int p = put(k, ia[0] + 2);
  results[0] = uint(k);
  results[1] = uint(p*10 + k);
}
)", { 5, 65 }, CALL_ORDER },
	// Each function is called twice, so it stays a call: the driver sees
	// the order in the GLSL as it is.
	{ "a target's subscript read before a later call writes it", R"(
int i;
int bump()
{
  i += 1;
  return 10;
}
void main()
{
  i = ia[3];
  int a[3];
  a[0] = 1; a[1] = 2; a[2] = 3;
  a[i] += bump();
  results[0] = uint(a[0]); results[1] = uint(a[1]); results[2] = uint(i);
  a[i] -= bump()*2;
  results[3] = uint(a[1]); results[4] = uint(a[2]); results[5] = uint(i);
}
)", { 11, 2, 1, u(-18), 3, 2 }, DRIVER_ORDER },
	// a[0] += 10 with i 0 -> 1; then a[1] = 2-20 with i 1 -> 2.
	{ "an out argument's element chosen before a later argument's call", R"(
int gl;
int g(int v)
{
  gl += v;
  return v*2;
}
void f2(out int o, int w)
{
  o = w + 100;
}
void main()
{
  gl = ia[3];
  int arr[4];
  arr[0] = 0; arr[1] = 0; arr[2] = 0; arr[3] = 0;
  f2(arr[gl], g(3));
  results[0] = uint(arr[0]); results[1] = uint(arr[3]); results[2] = uint(gl);
  f2(arr[gl], g(-2));
  results[3] = uint(arr[3]); results[4] = uint(arr[1]);
}
)", { 106, 0, 3, 96, 0 }, DRIVER_ORDER },
	// arr[0] = 6+100 with gl 0 -> 3; then arr[3] = -4+100 with gl 3 -> 1.
	// 3*100+1, x 5; 5*10+1, x 7; (7, 1), x 2; 0*10+2; 2+1 with x 4 then 3.
	{ "operands read before a later operand's call writes them", R"(
int x;
int g(int v)
{
  x = v;
  return 1;
}
int h(int a, int b)
{
  return a*10 + b;
}
void main()
{
  x = ia[0];
  results[0] = uint(x*100 + g(5));
  results[1] = uint(h(x, g(7)));
  results[2] = uint(x);
  ivec2 v = ivec2(x, g(2));
  results[3] = uint(v.x*10 + v.y);
  results[4] = uint(x);
  results[5] = uint(h(ia[3], 2));
  x = x + g(4);
  results[6] = uint(x);
}
)", { 301, 51, 7, 71, 2, 2, 3 }, DRIVER_ORDER },
	// Each helper is called once, so all of them are inlined.
	{ "inlined arguments read before a later argument's call", R"(
int g;
int incg()
{
  g += 1;
  return g;
}
int combine(int a, int b)
{
  return a * 100 + b;
}
int setr()
{
  results[5] = 7u;
  return 1;
}
int pair(uint a, int b)
{
  return int(a)*10 + b;
}
void main()
{
  g = ia[0];
  results[0] = uint(combine(g, incg()));
  results[1] = uint(g);
  results[5] = 4u;
  results[2] = uint(pair(results[5], setr()));
}
)", { 304, 4, 41, X, X, 7, X, X, X, X, X, X, X, X, X, X }, INLINED_ARGUMENTS },
	// gadd is called twice and stays a call; h is inlined around it.
	{ "values read before a call that writes them", R"(
int gsum;
int gadd(int k)
{
  gsum += k*1000;
  return k;
}
int h(int a, int b)
{
  return a*1000 + b*10 + a;
}
void main()
{
  gsum = ia[0];
  results[0] = uint(h(gsum, gadd(2)));
  results[1] = uint(gsum);
  int b = gadd(1);
  results[2] = uint(b + gsum);
}
)", { 3000+20+3, 2003, 1+3003, X, X, X, X, X, X, X, X, X, X, X, X, X }, INLINED_ARGUMENTS },
	{ "assignment target before an inlined call", R"(
int i;
int peek()
{
  return i * 10;
}
void main()
{
  int x[4];
  x[0] = 0; x[1] = 0; x[2] = 0; x[3] = 0;
  i = ia[2]/6;
  x[i++] = peek();
  results[0] = uint(x[1]*1000 + x[2]*100 + x[3]*10 + i);
}
)", { 3000+3, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X }, INLINED_ARGUMENTS },
	{ "alias local after an inlined struct-returning helper", R"(
struct S { int x; };
typedef ivec2 Cell;
S mk(int v)
{
  return S(v);
}
void main()
{
  S s = mk(ia[0]);
  Cell e = Cell(s.x, 1);
  results[0] = uint(e.x);
  results[1] = uint(e.y);
}
)", { 3, 1, X, X, X, X, X, X, X, X, X, X, X, X, X, X }, INLINED_ARGUMENTS },
	// The target of a plain store, with its side effects, comes before the
	// value; an out argument's target is found at its place among the arguments.
	{ "plain stores find their target first", R"(
struct S { int a[2]; int n; };
void put(out int v, int w)
{
  v = w * 3;
}
void add(inout int v, int w)
{
  v += w;
}
void main()
{
  int x[2];
  x[0] = -1; x[1] = -1;
  int k = ia[3];
  x[k++] = k;
  results[0] = uint(x[0]);
  results[1] = uint(x[1]);
  ivec3 vs[2];
  vs[0] = ivec3(0); vs[1] = ivec3(0);
  k = ia[3];
  vs[k++].zx = ivec2(k, k + 5);
  k = ia[3];
  vs[k++].y = k * 7;
  results[2] = uint(vs[0].x*100 + vs[0].y*10 + vs[0].z);
  results[3] = uint(vs[1].x + vs[1].y + vs[1].z);
  S s[2];
  s[0].a[0] = 0; s[0].a[1] = 0; s[1].a[0] = 0; s[1].a[1] = 0;
  k = ia[3];
  s[k++].a[1] = k + 40;
  results[4] = uint(s[0].a[0]*1000 + s[0].a[1]*10 + s[1].a[1]);
  k = ia[3] + 5;
  results[k++] = uint(k);
  mat3 m = mat3(1.0);
  m[1].zx = (m[1] = vec3(7.0, 8.0, 9.0)).xy;
  results[6] = uint(m[1].x*100.0 + m[1].y*10.0 + m[1].z);
  int y[2];
  y[0] = 0; y[1] = 0;
  k = ia[3];
  put(y[k++], k);
  results[7] = uint(y[0]*10 + y[1]);
  y[0] = 5; y[1] = 50;
  k = ia[3];
  add(y[k++], k + 100);
  results[8] = uint(y[0]*1000 + y[1] + k*100000);
  k = ia[3];
  put(s[k++].a[0], k + 1);
  results[9] = uint(s[0].a[0]*10 + s[1].a[0]);
}
)",
		// x[0] = k after k++: 1, x[1] stays -1; vs[0].z = 1, .x = 6, then .y = 7: 671; vs[1] untouched;
		// s[0].a[1] = 41: 410; results[5] = 6; m[1] = (7, 8, 9), then z = 7, x = 8: 887;
		// y[0] = 1*3: 30; y[0] = 5+1+100, k = 1: 106050+100000; s[0].a[0] = (1+1)*3: 60.
		{ 1, 0xFFFFFFFFu, 671, 0, 410, 6, 887, 30, 206050, 60 }, PLAIN_STORE_ORDER },
	// The base of an access chain comes first, then its subscripts from left
	// to right, in every kind of store and in loads.
	{ "subscripts of an access chain left to right", R"(
struct T { int a[3]; };
void put(out int v, int w)
{
  v = w * 3;
}
void add(inout int v, int w)
{
  v += w;
}
void main()
{
  T s[2];
  s[0].a[0] = 0; s[0].a[1] = 0; s[0].a[2] = 0;
  s[1].a[0] = 0; s[1].a[1] = 0; s[1].a[2] = 0;
  int k = ia[3];
  s[k++].a[k] = 7;
  results[0] = uint(s[0].a[0]*100 + s[0].a[1]*10 + s[1].a[0] + k*1000);
  k = ia[3];
  s[k++].a[k] += 20;
  k = ia[3];
  s[k++].a[k]++;
  results[1] = uint(s[0].a[0]*100 + s[0].a[1]);
  k = ia[3];
  put(s[k++].a[k + 1], 3);
  k = ia[3];
  add(s[k++].a[k], 100);
  results[2] = uint(s[0].a[2]*1000 + s[0].a[1]);
  mat2 m = mat2(0.0);
  k = ia[3];
  m[k++][k] = 5.0;
  ivec2 v[2];
  v[0] = ivec2(0); v[1] = ivec2(0);
  k = ia[3];
  v[k++][k] = 6;
  results[3] = uint(m[0][0]*1000.0 + m[0][1]*100.0) + uint(v[0].x*10 + v[0].y);
  s[0].a[0] = 1; s[0].a[1] = 2; s[0].a[2] = 3;
  s[1].a[0] = 4; s[1].a[1] = 5; s[1].a[2] = 6;
  k = ia[3];
  results[4] = uint(s[k++].a[k]);
  k = ia[3] + 1;
  results[5] = uint(s[--k].a[k + 1]*10 + k);
  v[1] = ivec2(3, 4);
  k = ia[3];
  results[6] = uint(v[k++][k]);
  int c[2];
  c[0] = 1; c[1] = 2;
  results[7] = uint(c[(c[0] = 9) - 9]*10 + c[1]);
}
)",
		// k is 0 before each chain.  s[0].a[1] = 7, k = 1: 1070; then 27, then 28;
		// s[0].a[2] = 3*3 and s[0].a[1] = 128: 9128; m[0][1] = 5, v[0].y = 6: 506;
		// s[0].a[1]: 2; k = 0, s[0].a[1]: 20; v[0].y: 6;
		// the element is read after its subscript stored 9: 92.
		{ 1070, 28, 9128, 506, 2, 20, 6, 92 }, ACCESS_CHAIN_ORDER },
	{ "an inout argument's element chosen before a later argument's increment", R"(
void add(inout int v, int w)
{
  v += w;
}
void main()
{
  int y[2];
  y[0] = 5; y[1] = 50;
  int k = ia[3];
  add(y[k], k++ + 100);
  results[0] = uint(y[0]*1000 + y[1] + k*100000);
}
)",
		// y[0] = 5 + 0+100, k = 1.
		{ 205050 }, ACCESS_CHAIN_ORDER },
	// Split into one variable per member, a struct still runs each call of its value once.
	// p's constructor has one call, which the order normaliser leaves in it.
	{ "struct members made by calls", R"(
int cnt;
int f()
{
  cnt += 1;
  return cnt;
}
struct P { int a; int b; };
P mk()
{
  cnt += 10;
  return P(cnt, f());
}
void main()
{
  cnt = ia[3] + 1;
  P p = P(ia[3] + 1, f());
  results[0] = uint(p.a); results[1] = uint(p.b); results[2] = uint(cnt);
  P q = mk();
  results[3] = uint(q.a*100 + q.b); results[4] = uint(cnt);
  P s;
  s = mk();
  results[5] = uint(s.a*100 + s.b); results[6] = uint(cnt);
  int e[2];
  e[0] = f(); e[1] = f();
  results[7] = uint(e[0]*100 + e[1]); results[8] = uint(cnt);
  P t = P(cnt, f() + p.b);
  results[9] = uint(t.a*100 + t.b); results[10] = uint(cnt);
}
)",
		// q = (12, 13), s = (23, 24), e = (25, 26), t = (26, 27+2).
		{ 1, 2, 2, 1213, 13, 2324, 24, 2526, 26, 2629, 27 }, SINGLE_EVALUATION },
	// Float operations round at each step: 1e38 * (10 * 0.1) stays finite,
	// (1e38 * 10) * 0.1 does not.  The operands come from the buffer so that
	// nothing folds.  The driver regroups additions by itself.
	{ "float products keep their grouping", R"(
void main()
{
  float huge = fa[3] * 2.5e37;
  float ten = fa[3] * 2.5;
  float tenth = fa[2] * 0.2;
  results[0] = isinf(huge * (ten * tenth)) ? 1u : 0u;
  results[1] = isinf(huge * ten * tenth) ? 1u : 0u;
  vec2 v = vec2(huge, ten);
  results[2] = isinf((v * (ten * tenth)).x) ? 1u : 0u;
}
)", { 0, 1, 0 }, SINGLE_EVALUATION },
	// Mesa 22.3 miscomputes an out argument's element under a condition when
	// the access chain to it is formed before the calls of later arguments.
	{ "out arguments' elements under a condition", R"(
int i;
int next(int v)
{
  i += 1;
  return v;
}
bool put(out int o, int v)
{
  o = v;
  return true;
}
void main()
{
  int a[4];
  for(int k = 0; k < 4; ++k)
    a[k] = 0;
  i = ia[3];
  bool t = ia[0] > 0;
  if(t)
    put(a[i], next(7));
  if(t)
    put(a[i], next(8));
  results[0] = uint(a[0]*100 + a[1]*10 + a[2]);
  if(t)
  {
    int o = i;
    put(a[o], next(5));
  }
  if(t)
  {
    int o = i;
    put(a[o], next(6));
  }
  results[1] = uint(a[2]*1000 + a[3]*100 + i);
}
)", { 780, 5604 }, SINGLE_EVALUATION },
	// Mesa 22.3 misplaces a store in a loop under a short circuit when the
	// access chain to the element is formed, or read, before the right side's loads.
	{ "an element stored from its neighbour in a loop under a short circuit", R"(
void main()
{
  int keys[4];
  int vals[4];
  int sums[4];
  for(int i = 0; i < 4; i++)
  {
    keys[i] = ia[i];
    vals[i] = i * 10;
    sums[i] = i;
  }
  int j = 3;
  while(j > 0 && keys[j - 1] > -2)
  {
    vals[j] = vals[j - 1];
    j--;
  }
  results[0] = uint(j); results[1] = uint(vals[1]); results[2] = uint(vals[2]); results[3] = uint(vals[3]);
  j = 3;
  while(j > 0 && keys[j - 1] > -2)
  {
    sums[j] += sums[j - 1];
    j--;
  }
  results[4] = uint(sums[2]*10 + sums[3]);
}
)", { 2, 10, 20, 20, 25 }, SINGLE_EVALUATION },
	// Arguments are evaluated left to right and an inout argument's value is
	// copied in where it stands among them; the left side of a compound
	// assignment is read before its right side runs.
	{ "an inout value taken before a later argument writes it", R"(
int y[2];
int sety() { y[0] = 7; return 1; }
void add(inout int v, int w) { v += w; }
int z[2];
int setz(int k) { z[k] = 7; return 1; }
void addz(inout int v, int w) { for(int i=0; i<w+ia[3]; ++i) v += 1; }
void main()
{
  y[0] = ia[0]; y[1] = 50;
  add(y[0], sety());
  add(y[1], 0);
  z[0] = ia[0]; z[1] = ia[3];
  addz(z[0], setz(0));
  addz(z[1], setz(1));
  results[0] = uint(y[0]); results[1] = uint(y[1]);
  results[2] = uint(z[0]); results[3] = uint(z[1]);
}
)",
		// 3 copied in, then sety: 3+1; z[0] likewise 3+1, z[1] 0+1.
		{ 4, 50, 4, 1 }, NORMALISED_ORDER },
	{ "a compound assignment reads its target before the call", R"(
int x;
int once() { x = 100; return 5; }
int w[2];
int k;
int bump() { k = 1; w[0] = 40; return 2; }
int put(out int v) { v = 50; return 3; }
void main()
{
  x = ia[0]-2;
  x += once();
  k = ia[3]; w[0] = 10; w[1] = 20;
  w[k] += bump();
  int b[2];
  b[0] = ia[1]; b[1] = ia[2];
  b[1] += put(b[1]);
  results[0] = uint(x); results[1] = uint(w[0]); results[2] = uint(w[1]); results[3] = uint(k);
  results[4] = uint(b[0]); results[5] = uint(b[1]);
}
)",
		// 1+5; w[0] = 10+2 though bump stored 40 and moved k; b[1] = 12+3
		// though put's out argument stored 50.  Our SPIR-V runs a compound
		// assignment's value first, which only this order makes right.
		{ 6, 12, 20, 1, u(-7), 15 }, NORMALISED_ORDER },
	{ "loop conditions and increments that call what changes their operands", R"(
int i;
int g() { i += 1; return 1; }
void main()
{
  int a[5];
  a[0] = 10; a[1] = 11; a[2] = 12; a[3] = 13; a[4] = 14;
  i = ia[3];
  int n = 0;
  while(a[i] + g() < 13)
    n += 1;
  results[0] = uint(n); results[1] = uint(i);
  i = ia[3];
  n = 0;
  int s = 0;
  for(int k=0; a[i] + g() < 14; s += a[i] + g())
  {
    n += 1;
    if(n==1)
      continue;
    n += 100;
  }
  results[2] = uint(n); results[3] = uint(s); results[4] = uint(i);
}
)",
		// while: 10+1, 11+1, 12+1 stops: n = 2, i = 3.
		// for: 11 runs the body, which continues; s = 11+1; 13 runs it whole;
		// s += 13+1; 15 stops: n = 102, s = 26, i = 5.
		{ 2, 3, 102, 26, 5 }, NORMALISED_ORDER },
	{ "a loop condition moved into a body that declares a name it reads", R"(
int i;
int g() { i += 1; return 1; }
void main()
{
  int a[5];
  a[0] = 10; a[1] = 11; a[2] = 12; a[3] = 13; a[4] = 14;
  i = ia[3];
  int n = 0;
  while(a[i] + g() < 13)
  {
    int i = 3;
    n += i + a[i];
  }
  results[0] = uint(n);
}
)",
		// The condition reads the global i: 10+1 and 11+1 run the body, 12+1 stops.
		{ 32 }, NORMALISED_ORDER },
	{ "operands read before a later call changes them", R"(
int x;
int g(int v) { x += v; return v; }
int y;
int f() { y = 8; return 1; }
int i;
int gi() { i += 1; return i*10; }
int h(int a, int b) { return a*100 + b; }
void main()
{
  x = ia[3];
  results[0] = uint(g(2) + x*10 + g(7));
  y = ia[0];
  bool t = ia[0]>0;
  int a = t ? y + f()*10 : 0;
  results[1] = uint(a);
  i = ia[3];
  results[2] = uint(h(gi(), h(i, gi())));
  results[3] = uint(i);
}
)",
		// 2 + 2*10 + 7; 3 + 1*10; gi gives 10, i is read as 1, gi gives 20.
		{ 29, 13, 1120, 2 }, NORMALISED_ORDER },
	{ "an else-if condition and a loop condition with && that call what changes their operands", R"(
int x;
int once() { for(int i=0; i<ia[1]+9; ++i) x += 100; return 5; }
int f(int v)
{
  if(v > 10)
    return 1;
  else if(x + once() > 200)
    return x + once();
  return 0;
}
void main()
{
  x = ia[0];
  results[0] = uint(f(ia[0]));
  results[1] = uint(x);
  int k = 0;
  while(k < 3 && x + once() > 0)
    k += 1;
  results[2] = uint(k);
  results[3] = uint(x);
}
)",
		// once adds 200: 3+5 is not over 200; the loop calls once three
		// times, and not when k<3 decides.
		{ 0, 203, 3, 803 }, NORMALISED_ORDER },
	{ "buffer elements read before a call stores to them", R"(
int setr() { ia[0] = 50; return 1; }
void add(inout int v, int w) { v += w; }
int setb() { ia[1] = 70; return 2; }
void main()
{
  results[0] = uint(ia[0]*10 + setr());
  add(ia[1], setb());
  results[1] = uint(ia[1] + 100);
  results[2] = uint(ia[0]);
}
)",
		// 3*10 + 1; -7 is copied in before setb stores 70: -5.
		{ 31, 95, 50 }, NORMALISED_ORDER },
	{ "the right side of && and || runs only when it decides", R"(
int x;
int g() { x += 5; return x; }
void main()
{
  x = ia[0]-2;
  results[0] = uint(x + ((x>0 && g()>0) ? 1 : 0));
  results[1] = uint(x);
  x = ia[0]-2;
  results[2] = uint(x*10 + ((x>0 || g()>0) ? 1 : 0));
  results[3] = uint(x);
  x = ia[3];
  results[4] = uint(x + ((x>0 && g()>0) ? 1 : 0));
  results[5] = uint(x);
}
)",
		// x = 1 is read first; g runs after it, only where the left side leaves the result open.
		{ 2, 6, 11, 1, 0, 0 }, NORMALISED_ORDER },
	{ "two increments beside subscripts that read them", R"(
int k;
void main()
{
  ivec3 m[3];
  ivec3 v[3];
  for(int j=0; j<3; ++j)
  {
    m[j] = ivec3(1, 2, 3)+j*3;
    v[j] = ivec3(10, 20, 30)*(j+1);
  }
  k = ia[3];
  results[0] = uint(m[k++][k] + v[k--][k]*10);
  results[1] = uint(k);
}
)",
		// m[0][1] with k = 1, then v[1][0] with k = 0 again.
		{ 202, 0 }, NORMALISED_ORDER },
	{ "out and inout arguments go where their subscripts pointed before the call", R"(
int k;
int a[4];
int bump(inout int p) { k = 3; p += 10; return p; }
void put(out int p) { k = 0; p = 7; }
void main()
{
  a[0] = 1; a[1] = 2; a[2] = 3; a[3] = 4;
  k = ia[3]+1;
  int r = bump(a[k&3]);
  put(a[(k+1)&3]);
  results[0] = uint(a[0]);
  results[1] = uint(a[1]);
  results[2] = uint(a[2]);
  results[3] = uint(a[3]);
  results[4] = uint(r);
  results[5] = uint(k);
}
)",
		// a[1] gets 12 with k = 1; k is 3 when put picks a[0].
		{ 7, 12, 3, 4, 12, 0 }, NORMALISED_ORDER },
	{ "assignment inside an initializer stays before a later write of what it reads", R"(
int n;
int x;
void main()
{
  n = ia[0];
  int t = (x = n+1);
  ++n;
  results[0] = uint(t);
  results[1] = uint(x);
  results[2] = uint(n);
}
)",
		{ 4, 4, 4 }, NORMALISED_ORDER },
	{ "constructor argument assigning a component reads before the next argument increments", R"(
struct P { int x; int y; };
ivec4 g;
int n;
int f(int p)
{
  P l = P((g[3] = (n-p)), (++n));
  return n;
}
void main()
{
  g = ivec4(0);
  n = ia[0];
  f(f(ia[2]));
  results[0] = uint(g[3]+100);
  results[1] = uint(n);
}
)",
		// f(12) leaves g[3] = 3-12 and n = 4; f(4) then sets g[3] = 4-4.
		{ 100, 5 }, NORMALISED_ORDER },
	{ "call moved into an assignment's value stays before a later write it reads", R"(
int n;
int bump() { n += 10; return n; }
void main()
{
  n = ia[0];
  int s;
  int c = bump();
  int x = (s = 1+c);
  n = 100;
  results[0] = uint(x);
  results[1] = uint(s);
  results[2] = uint(n);
  results[3] = uint(bump());
}
)",
		{ 14, 14, 100, 110 }, NORMALISED_ORDER },
	{ "for increment split under a plain condition tests the condition after it", R"(
int g;
int tick() { g += 1; return g; }
int seed;
int draw() { seed += 1; return seed; }
void main()
{
  g = 0;
  int n = 0;
  for(int i = 0; i < 3; i += tick()-g+1)
    n += 1;
  seed = 0;
  int m = 0;
  for(int t = 0; t < 20; t += draw()*2+draw()+2)
    m += 1;
  results[0] = uint(n);
  results[1] = uint(g);
  results[2] = uint(m);
  results[3] = uint(seed);
}
)",
		// t steps 0, 6, 18, 36.
		{ 3, 3, 3, 6 }, NORMALISED_ORDER },
	{ "for initialiser calling with a copy-back", R"(
int y[2];
int sety() { y[0] = 7; return 1; }
void add(inout int v, int w) { v += w; }
void main()
{
  y[0] = ia[0];
  y[1] = 0;
  int k = 0;
  for(add(y[0], sety()); k < 2; ++k)
    y[1] = k;
  results[0] = uint(y[0]);
  results[1] = uint(y[1]);
  results[2] = uint(k);
}
)",
		{ 4, 1, 2 }, NORMALISED_ORDER },
	{ "void conditional statement runs only the branch chosen", R"(
int g;
void inc() { g += 1; }
void dec() { g -= 1; }
void main()
{
  g = ia[0];
  ia[0] > 100 ? dec() : inc();
  results[0] = uint(g);
  ia[0] > 1 ? dec() : inc();
  ia[0] > 1 ? dec() : inc();
  results[1] = uint(g);
}
)",
		{ 4, 2 }, NORMALISED_ORDER },
	{ "void conditional statement of calls that change nothing", R"(
int g;
void none(int p) { }
void main()
{
  g = ia[0];
  ia[1] < 0 ? none(1) : none(2);
  results[0] = uint(g);
}
)",
		{ 3 }, NORMALISED_ORDER },
	{ "array argument is held before a later argument changes it", R"(
struct S { int a[2]; int x; };
int g[2];
int f() { g[0] = 10; return 1; }
void main()
{
  g[0] = ia[0];
  g[1] = ia[1];
  S s = S(g, f());
  results[0] = uint(s.a[0]);
  results[1] = uint(s.a[1]);
  results[2] = uint(s.x);
  results[3] = uint(g[0]);
}
)",
		{ 3, u(-7), 1, 10 }, NORMALISED_ORDER },
	{ "array-valued conditional", R"(
struct S { int a[2]; int x; };
int n;
S make(int v) { n += v; S s; s.a[0] = v; s.a[1] = v+1; s.x = v; return s; }
void main()
{
  int a[2];
  a[0] = ia[0];
  a[1] = ia[1];
  int b[2];
  b[0] = ia[2];
  b[1] = ia[3];
  int c[2] = ia[0] > 1 ? a : b;
  int d[2] = ia[0] > 100 ? a : b;
  n = 0;
  int e[2] = ia[0] > 1 ? make(5).a : b;
  int f[2] = ia[0] > 100 ? make(50).a : (ia[1] < 0 ? make(7).a : a);
  results[0] = uint(c[0]);
  results[1] = uint(c[1]);
  results[2] = uint(d[0]);
  results[3] = uint(d[1]);
  results[4] = uint(e[0]);
  results[5] = uint(e[1]);
  results[6] = uint(f[1]);
  results[7] = uint(n);
  results[8] = uint((ia[0] > 1 ? b : a)[1]);
}
)",
		{ 3, u(-7), 12, 0, 5, 6, 8, 12, 0 }, NORMALISED_ORDER },
	{ "subscript running a call reads the element after it", R"(
struct T { int a[2]; ivec2 v; };
ivec2 v;
mat2 m;
T t;
int arr[2];
int fv() { v = ivec2(10, 20); return 1; }
int fm() { m = mat2(10.0, 20.0, 30.0, 40.0); return 1; }
int ft() { t.a[1] = 70; t.v.y = 75; return 1; }
int fr() { arr[1] = 80; return 1; }
void main()
{
  v = ivec2(ia[0], ia[1]);
  m = mat2(1.0);
  t.a[0] = 1;
  t.a[1] = 2;
  t.v = ivec2(3, 4);
  arr[0] = 5;
  arr[1] = 6;
  results[0] = uint(v[fv()]);
  results[1] = uint(m[fm()].y);
  results[2] = uint(t.a[ft()]);
  results[3] = uint(arr[fr()]);
  t.v.y = 4;
  results[4] = uint(t.v[ft()]);
  m = mat2(1.0);
  results[5] = uint(m[fm()][fm()-1]);
}
)",
		{ 20, 40, 70, 80, 75, 30 }, NORMALISED_ORDER },
	{ "loop header names what the body's locals hide", R"(
struct P { int x; int y; };
P g0;
int n;
int tick() { n += 1; return n; }
void main()
{
  g0 = P(ia[0], 1);
  n = 0;
  int s = 0;
  for(int i = 0; i < 3 && tick() < g0.x; i += g0.y) { int g0 = 10; s += g0; }
  results[0] = uint(s);
  results[1] = uint(n);
  int t = 0;
  for(int i = 0; i < g0.x; i += g0.y + (tick() & 0)) { int g0 = 10; t += g0; }
  results[2] = uint(t);
  results[3] = uint(n);
  // The loop's own variable takes the name the first-round flag would have.
  int m = 0;
  for(int _eval = 0; _eval < 3; _eval += tick()-n+1) m += 1;
  results[4] = uint(m);
  results[5] = uint(n);
}
)",
		{ 20, 3, 30, 6, 3, 9 }, NORMALISED_ORDER },
};

// Must follow cases, since its constructor receives the array and initialisation within a source
// file runs from top to bottom. One table carries the rows of ten groups, so rows of a group are
// told apart by their last field and not by their place in the array; a new row may stand next to
// a related one as long as that field is right.
const CaseTable table(cases);

// The list has to name each group used in the rows above, because a group left out gets no test
// here and nothing in this statement reports it. A failure is reported under the group's name, and
// the row's own text is what narrows it down. The prefix Groups and the suite name are the same as
// in the optimised-order cases, so only the part from group_name separates the tests; a group
// listed in both places would give two tests the same full name when they are linked into one
// program.
INSTANTIATE_TEST_SUITE_P(Groups, ExecutionDifferentialTest, testing::Values(OUT_PARAMETERS, TARGETS_EVALUATED_ONCE,
	UNUSED_INITIALISERS, CALL_ORDER, DRIVER_ORDER, INLINED_ARGUMENTS, PLAIN_STORE_ORDER, ACCESS_CHAIN_ORDER,
	SINGLE_EVALUATION, NORMALISED_ORDER),
	group_name);

}
} // namespace OrderCases
} // namespace QorTest
