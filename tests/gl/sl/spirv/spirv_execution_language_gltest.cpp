// Execution cases of what the language means: operators, conversions,
// built-in functions, control flow, and how literals, shifts and constants
// are read.
#include <cstdint>
#include "tests/gl/sl/spirv/execution_differential.h"

namespace QorTest {
namespace LanguageCases {
namespace {

// Holds a table of small shader programs, each with the numbers it must leave in results, and
// hands them to a parameterised test suite one group at a time. A shader reads the inputs ia, ua
// and fa, works through one part of the language, and packs what it found into the slots of
// results, with some float answers going to values. The array is wrapped in a CaseTable, and the
// closing macro runs the suite once for each listed group. The order of the three matters: the
// table object is built from the array, so the array comes first.
const ExecutionCase cases[] =
{
	{ "types that built-ins make without the module naming them", R"(
void main()
{
  vec2 a = vec2(float(ia[0]), 1.0);
  results[0] = any(lessThan(a, vec2(2.0))) ? 1u : 2u;
  results[1] = uint(any(notEqual(a, a)) ? 5 : 6);
  results[2] = uint(outerProduct(a, a)[1][0]);
  results[3] = uint(all(not(equal(a, a))) ? 7 : 8);
  results[4] = uint(dot(vec2(greaterThan(a, vec2(0.0))), vec2(1.0)));
  results[5] = uint(transpose(outerProduct(a, vec2(1.0, 2.0)))[0][1]);
  results[6] = uint(lessThanEqual(a, a).y ? 9 : 10);
  results[7] = gl_GlobalInvocationID.x + 11u;
  results[8] = gl_LocalInvocationID.y + 1u;
}
)", { 1, 6, 3, 8, 2, 6, 9, 11, 1 }, LANGUAGE_READING },
	{ "short-circuit and selection skip the other arm", R"(
int hits;
int bump()
{
  hits += 1;
  return hits;
}
void main()
{
  hits = 0;
  int n = 0;
  bool b1 = ia[3] != 0 && n++ > 0;
  bool b2 = ia[0] == 3 || (n += 5) > 0;
  bool b3 = ia[3] != 0 && bump() > 0;
  int k = ia[0];
  int c = ia[0] > 0 ? k++ : k--;
  int d = ia[3] > 0 ? bump() : -bump();
  int e = ia[0] > 0 ? 4 : bump();
  results[0] = uint(n); results[1] = uint(hits); results[2] = uint(c); results[3] = uint(k);
  results[4] = uint(d); results[5] = uint(e); results[6] = uint(b1) + uint(b2)*2u + uint(b3)*4u;
}
)", { 0, 1, 3, 4, u(-1), 4, 2 }, NEIGHBOURS },
	{ "struct and array copies change apart", R"(
struct P { int a; int b[2]; };
int first(P v)
{
  v.a = 0;
  v.b[0] += 5;
  return v.b[0];
}
void main()
{
  P p;
  p.a = ia[0]; p.b[0] = 1; p.b[1] = 2;
  P q = p;
  q.a = 9; q.b[1] = 7;
  int x[3];
  x[0] = 1; x[1] = 2; x[2] = 3;
  int y[3] = x;
  y[0] = 100; x[2] = 50;
  int f = first(p);
  int g = first(q);
  results[0] = uint(p.a); results[1] = uint(p.b[1]); results[2] = uint(q.a); results[3] = uint(q.b[0]);
  results[4] = uint(q.b[1]); results[5] = uint(x[0]); results[6] = uint(x[2]); results[7] = uint(y[0]);
  results[8] = uint(y[2]); results[9] = uint(f*10 + g); results[10] = uint(p.b[0]);
}
)", { 3, 2, 9, 1, 7, 1, 50, 100, 3, 66, 1 }, NEIGHBOURS },
	{ "loops with break and continue and early returns", R"(
int first_negative()
{
  for(int i = 0; i < 4; ++i)
    if(ia[i] < 0)
      return i;
  return -1;
}
int sum_until(int stop)
{
  int s = 0;
  int i = 0;
  while(i < 10)
  {
    i++;
    if(i == 2)
      continue;
    if(i == stop)
      return s*100;
    s += i;
  }
  return s;
}
int find_pair(int sum)
{
  for(int i = 0; i < 4; ++i)
    for(int j = i + 1; j < 4; ++j)
    {
      if(ia[j] == 0)
        continue;
      if(ia[i] + ia[j] == sum)
        return i*10 + j;
    }
  return -1;
}
void main()
{
  results[0] = uint(first_negative());
  results[1] = uint(sum_until(ia[0] + 2));
  results[2] = uint(sum_until(99));
  // Before the loop below: Mesa 22.3's llvmpipe returns -1 from this call
  // when a loop runs before it in main, on every road.
  results[5] = uint(find_pair(5));
  results[6] = uint(find_pair(100));
  int n = 0;
  while(true)
  {
    n += ia[0];
    if(n > 10)
      break;
  }
  results[3] = uint(n);
  results[4] = 1u;
  if(ia[0] == 3)
    return;
  results[4] = 2u;
}
)", { 1, 800, 53, 12, 1, 12, u(-1) }, NEIGHBOURS },
	{ "whole copies between arrays whose sizes are one value written otherwise", R"(
struct K { int p; };
const K KS = K(3);
const ivec2 KV = ivec2(3, 1);
void main()
{
  int b[3];
  b[0] = ia[0]; b[1] = ia[1]; b[2] = ia[2];
  int a[KS.p];
  a = b;
  int c[KV.x] = a;
  int d[6/2] = c;
  int e[max(2, 3)] = d;
  int f[int(3u)] = e;
  int g[(1<<1)+1] = f;
  int h[3>2 ? 3 : 5] = g;
  h[1] += 100;
  a = (ia[3] == 0 ? h : b);
  results[0] = uint(a[0]); results[1] = uint(a[1]); results[2] = uint(a[2]);
  results[3] = uint(b[1]); results[4] = uint(g[0]); results[5] = uint(f[2]);
}
)", { 3, 93, 12, u(-7), 3, 12 }, NEIGHBOURS },
	{ "statements after a return, break or continue never run", R"(
int twice(int v)
{
  if(v > 0)
    return v * 2;
  return -v;
  results[15] = 99u;
}
int either(int v)
{
  if(v > 1)
    return 1;
  else
    return 2;
  results[14] = 99u;
}
void main()
{
  int s = 0;
  for(int i = 0; i < 5; i++)
  {
    if(i == 3) { break; results[13] = 99u; }
    if(i == 1) { continue; s += 100; }
    s += i;
    continue;
    s += 1000;
  }
  while(true) { break; s += 10000; }
  results[0] = uint(twice(ia[0]));
  results[1] = uint(twice(-ia[0]));
  results[2] = uint(either(ia[0]));
  results[3] = uint(s);
  return;
  results[4] = 5u;
}
)", { 6, 3, 1, 2 }, NEIGHBOURS },
	// Written without braces, each then-branch would take the else of the outer if.
	{ "else after a then-branch that ends in an if", R"(
void main()
{
  int x = 1;
  if(ia[0] < 0) { if(ia[1] < 0) x = 2; } else x = 3;
  results[0] = uint(x);
  int y = 1;
  if(ia[0] > 0) { for(int i = 0; i < 2; ++i) if(ia[1] > 0) y = 5; } else y = 4;
  results[1] = uint(y);
  int z = 1;
  if(ia[3] != 0) { if(ia[0] < 0) z = 2; else if(ia[1] > 0) z = 6; } else z = 7;
  results[2] = uint(z);
}
)", { 3, 1, 7 } },
	{ "compound assignments of every operator", R"(
void main()
{
  int a = ia[1];
  a &= ia[2];
  results[0] = uint(a);
  a |= 3;
  results[1] = uint(a);
  a ^= ia[1];
  results[2] = uint(a);
  uint b = ua[1];
  b &= ua[3];
  b |= ia[2];
  b ^= 5u;
  results[3] = b;
  ivec3 v = ivec3(ia[0], ia[1], ia[2]);
  v &= 6;
  v |= ivec3(1, 2, 8);
  v ^= ia[0];
  v %= ivec3(ia[2], 2, 4);
  results[4] = uint(v.x); results[5] = uint(v.y); results[6] = uint(v.z);
  uvec2 w = uvec2(ua[0], ua[3]);
  w %= 4u;
  w <<= uvec2(2, 3);
  w >>= 1u;
  w |= ia[0];
  results[7] = w.x; results[8] = w.y;
  int s = ia[2];
  s %= ia[0] + 2;
  s <<= 3;
  s >>= ia[0] - 1;
  results[9] = uint(s);
  int t = ia[0];
  t += 4; t -= ia[2]; t *= -3; t /= 2;
  results[10] = uint(t);
  ivec2 p = ivec2(ia[0], ia[2]);
  p[1] &= 10;
  p.x ^= 1;
  results[11] = uint(p.x + p.y);
}
)", { 8, 11, u(-14), 9, 0, 1, 3, 3, 7, 4, 7, 10 } },
	{ "integer division and shifts of negatives", R"(
void main()
{
  int a = ia[1];
  int b = ia[0] - 1;
  results[0] = uint(a / b);
  results[1] = uint(ia[2] / -5);
  results[2] = uint(a / -b);
  results[3] = uint(a >> 1);
  results[4] = uint(-ia[2] >> 2);
  results[5] = uint(a << 4);
  results[6] = uint(a) >> 28u;
  results[7] = uint(ia[1] >> ia[0]);
  results[8] = uint(ia[2] / a);
  int m = ia[0] + 2147483644;
  results[9] = uint(m + 1);
}
)", { u(-3), u(-2), 3, u(-4), u(-3), u(-112), 15, u(-1), u(-1), 0x80000000u }, NEIGHBOURS },
	{ "unsigned arithmetic wraps", R"(
void main()
{
  uint a = ua[1];
  uint b = ua[0];
  results[0] = a + 32u;
  results[1] = 0u - b;
  results[2] = b*2147483649u;
  uint c = a;
  c += 17u;
  results[3] = c;
  uint d = ua[3] - 10u;
  results[4] = d;
  d++;
  results[5] = d;
  results[6] = a / b;
  results[7] = uint(a > b);
}
)", { 0x10, 0xFFFFFFFBu, 0x80000005u, 1, 0xFFFFFFFFu, 0, 858993456, 1 }, NEIGHBOURS },
	{ "matrices in both orders", R"(
void main()
{
  float t = float(ia[0]);
  mat3 m = mat3(t, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, float(ia[2]));
  vec3 v = vec3(1.0, 2.0, t);
  vec3 mv = m*v;
  vec3 vm = v*m;
  results[0] = uint(mv.x); results[1] = uint(mv.y); results[2] = uint(mv.z);
  results[3] = uint(vm.x); results[4] = uint(vm.y); results[5] = uint(vm.z);
  results[6] = uint(m[1][0]) + uint(m[0][1])*10u + uint(m[2].z)*100u;
  mat2x3 n = mat2x3(1.0, 2.0, 3.0, 4.0, 5.0, t + 3.0);
  vec3 nv = n*vec2(1.0, 10.0);
  vec2 vn = vec3(1.0, 1.0, t)*n;
  results[7] = uint(nv.x) + uint(nv.y)*100u + uint(nv.z)*10000u;
  results[8] = uint(vn.x) + uint(vn.y)*100u;
  mat3 mm = m*m;
  results[9] = uint(mm[0][0]) + uint(mm[2][1])*1000u;
  int i = ia[3] + 1;
  results[10] = uint(m[i][i + 1]);
}
)", { 27, 30, 48, 11, 26, 56, 1213, 635241, 2712, 118024, 5 }, NEIGHBOURS },
	{ "integer operators", R"(
void main()
{
  int a = ia[0]; int b = ia[1]; uint u = ua[0]; uint v = ua[1];
  results[0] = uint(a + b*a - b/a);
  results[1] = uint(ia[2] % 5);
  results[2] = uint(b >> 1);
  results[3] = v >> 4u;
  results[4] = u << 3u | 1u;
  results[5] = (u ^ 6u) & 15u;
  ivec3 w = ivec3(a, b, ia[2])*2 + a;
  results[6] = uint(w.x + w.y*100 + w.z*10000);
  uvec2 q = uvec2(u, ua[2]) - 1u;
  results[7] = q.x*10u + q.y;
  results[8] = uint(a < b) + uint(u > 2u)*2u + uint(v >= u)*4u + uint(b <= -7)*8u;
  results[9] = uint(-a);
  int c = a; c++; ++c; c--;
  results[10] = uint(c);
  results[11] = uint(~a);
  ivec2 d = ivec2(a, b); d += 1; d *= ivec2(2, 3);
  results[12] = uint(d.x*100 + d.y);
  results[13] = u % 3u + v / 268435456u;
}
)", { u(-16), 2, u(-4), 0x0FFFFFFFu, 41, 3, 268909, 41, 14, u(-3), 4, u(-4), u(800-18), 2+15, X, X } },
	{ "float vectors and matrices", R"(
void main()
{
  vec2 p = vec2(fa[0], fa[1]);
  float s = fa[2];
  mat2 m = mat2(fa[0], fa[1], fa[2], fa[3]);
  vec2 r = m*p;
  values[0] = r.x; values[1] = r.y;
  r = p*m;
  values[2] = r.x; values[3] = r.y;
  mat2 n = m*m;
  values[4] = n[0][0]; values[5] = n[1][1];
  n = m*s + 1.0 - m/fa[3];
  values[6] = n[0][1]; values[7] = n[1][0];
  n = 1.0 - m;
  values[8] = n[0][0]; values[9] = n[1][1];
  r = s*p + p/s - 2.0;
  values[10] = r.x; values[11] = r.y;
  n = -m + matrixCompMult(m, m);
  values[12] = n[0][1]; values[13] = n[1][0];
  vec3 t = vec3(fa[0], fa[1], fa[2]);
  t -= 0.25;
  values[14] = t.z;
  results[0] = uint(r.x*4.0);
}
)", { 7, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "equality", R"(
void main()
{
  vec3 x = vec3(fa[0], fa[1], fa[2]);
  results[0] = uint(x == vec3(1.5, -2.25, 0.5));
  results[1] = uint(x != vec3(1.5, -2.25, 0.5));
  mat2 m = mat2(fa[0], fa[1], fa[2], fa[3]);
  results[2] = uint(m == mat2(1.5, -2.25, 0.5, 4.0));
  results[3] = uint(m == mat2(1.5, -2.25, 0.5, 4.5));
  results[4] = uint(m != mat2(1.5, -2.25, 0.5, 4.5));
  results[5] = uint(ivec2(ia[0], ia[1]) != ivec2(3, -7));
  results[6] = uint(bvec2(ia[0] > 0, ia[1] > 0) == bvec2(true, false));
  results[7] = uint(uvec3(ua[0], ua[1], ua[2]) == uvec3(5u, 4294967280u, 3u));
}
)", { 1, 0, 1, 0, 1, 0, 1, 0, X, X, X, X, X, X, X, X } },
	{ "equality of bool vectors by built-in", R"(
const bvec2 KE = equal(bvec2(true, false), bvec2(true, true));
void main()
{
  bvec2 p = bvec2(ia[0] > 0, ia[1] > 0);
  bvec2 q = bvec2(true, ia[2] > 20);
  bvec3 r = equal(bvec3(p, true), bvec3(q.yx, ia[3] == 0));
  bvec4 n = notEqual(bvec4(p, q), bvec4(q.y, p.x, true, true));
  float w[int(KE.x) + int(notEqual(bvec2(false), bvec2(true, false)).x)*2];
  w[2] = 5.0;
  results[0] = uint(all(equal(p, q)));
  results[1] = uint(any(notEqual(p, q)));
  results[2] = uint(r.x)*4u + uint(r.y)*2u + uint(r.z);
  results[3] = uint(n.x)*8u + uint(n.y)*4u + uint(n.z)*2u + uint(n.w);
  results[4] = uint(KE.x) + uint(KE.y)*2u + uint(w[2]);
}
)", { 1, 0, 1, 13, 6 } },
	{ "constructors and conversions", R"(
void main()
{
  float f = fa[1]; int i = ia[1]; uint u = ua[1]; bool b = ia[3] == 0;
  results[0] = uint(int(f));
  results[1] = uint(f + 10.0);
  results[2] = uint(i);
  results[3] = uint(float(u) > 4.0e9);
  results[4] = uint(b) + uint(bool(i))*2u + uint(bool(f))*4u + uint(bool(ia[3]))*8u;
  ivec3 iv = ivec3(vec3(f, fa[0], fa[3]));
  results[5] = uint(iv.x + iv.y*10 + iv.z*100);
  bvec3 bv = bvec3(ivec3(ia[0], ia[3], ia[1]));
  results[6] = uint(bv.x) + uint(bv.y)*2u + uint(bv.z)*4u;
  uvec2 uu = uvec2(ivec2(i, ia[0]));
  results[7] = uu.x + uu.y;
  results[8] = uint(bvec2(vec2(fa[3], 0.0)).y) + uint(ivec2(bv.xy).x)*2u;
  results[9] = uint(int(u));
  vec3 fv = vec3(bv);
  values[0] = fv.x; values[1] = fv.y; values[2] = fv.z;
  mat3 d = mat3(f);
  values[3] = d[0][0]; values[4] = d[1][0]; values[5] = d[2][2];
  vec4 c = vec4(vec2(f, 1.0), fa[0], 2.0);
  values[6] = c.x + c.y*10.0 + c.z*100.0 + c.w*1000.0;
  values[7] = float(i) + float(u);
  mat2 m = mat2(vec2(f, fa[0]), vec2(fa[2], fa[3]));
  values[8] = m[1][0];
  uvec4 w = uvec4(ua[0]);
  results[10] = w.w;
}
)", { u(-2), 7, u(-7), 1, 7, 408, 5, u(-7)+3, 2, 0xFFFFFFF0u, 5, X, X, X, X, X } },
	{ "alias constructors", R"(
typedef int whole;
typedef whole count;
typedef ivec2 pair;
struct P { int a; uint b; };
typedef P duo;
void main()
{
  results[0] = uint(whole(fa[1]));
  results[1] = uint(count(fa[3]) + whole(ia[2]));
  pair p = pair(ia[0], ia[1]);
  results[2] = uint(p.x*10 + p.y);
  duo d = duo(ia[1], ua[0]);
  results[3] = uint(d.a) + d.b;
}
)", { u(-2), 16, 23, u(-2), X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "nested ternaries", R"(
void main()
{
  int a = ia[0];
  results[0] = a > 5 ? 1u : a > 2 ? (a == 3 ? 2u : 3u) : 4u;
  results[1] = ia[1] > 0 ? 10u : ia[1] > -5 ? 20u : 30u;
  results[2] = (ia[2] > 0 ? ia[2] : -ia[2]) > 10 ? 1u : 0u;
  values[0] = fa[0] < 0.0 ? fa[1] : fa[2] > 1.0 ? 7.0 : fa[3];
}
)", { 2, 30, 1, X, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "loops", R"(
void main()
{
  uint s = 0u;
  for(int i = 0; i < 10; ++i)
  {
    if(i == ia[0])
      continue;
    if(i > 6)
      break;
    s += uint(i);
  }
  results[0] = s;
  int n = 0;
  int j = 0;
  for(; j < 100; )
  {
    j += ia[2];
    n++;
    if(n >= 5)
      break;
  }
  results[1] = uint(j*10 + n);
  uint t = 0u;
  for(int i = 0; i < 3; ++i)
    for(int k = 0; k < 3; ++k)
    {
      if(k == i)
        break;
      t += 1u;
    }
  results[2] = t;
}
)", { 18, 605, 3, X, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "globals written by callees in a loop", R"(
uint total;
void add(uint v)
{
  total += v;
}
void main()
{
  total = 1u;
  for(int i = 0; i < 4; ++i)
    add(uint(i));
  results[0] = total;
  uint before = total;
  add(5u);
  results[1] = total;
  results[2] = total - before;
}
)", { 7, 12, 5, X, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "short-circuit operands", R"(
uint calls;
bool touch(bool r)
{
  calls += 1u;
  return r;
}
void main()
{
  calls = 0u;
  bool x = ia[3] != 0 && touch(true);
  bool y = ia[0] != 0 || touch(true);
  bool z = ia[0] != 0 && touch(false);
  results[0] = calls;
  results[1] = uint(x) + uint(y)*2u + uint(z)*4u;
  int i = int(ua[2]) + 2;
  results[2] = uint(i < 4 && ia[i] > 0);
  int k = 0;
  results[3] = uint(ia[3] == 0 || ++k > 0) + uint(k)*2u;
}
)", { 1, 2, 0, 1, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "integer built-in functions", R"(
void main()
{
  int a = ia[1]; uint u = ua[1];
  results[0] = uint(abs(a)) + uint(sign(a))*100u;
  results[1] = uint(min(a, ia[0])) + uint(max(a, ia[0]))*100u;
  results[2] = min(u, ua[0]) + max(ua[2], ua[3])*100u;
  results[3] = uint(clamp(ia[2], 0, 10)) + clamp(u, 1u, 4u)*100u;
  results[4] = uint(findLSB(ia[2])) + uint(findMSB(ia[2]))*10u + uint(findMSB(a))*100u + uint(findMSB(u))*1000u;
  results[5] = uint(bitCount(ia[2])) + uint(bitCount(u))*100u;
  results[6] = uint(bitfieldExtract(a, 1, 3)) + bitfieldExtract(u, 4, 8)*100u;
  results[7] = uint(bitfieldInsert(ia[0], 5, 4, 3));
  results[8] = bitfieldReverse(ua[0]);
  results[9] = uint(mix(ia[0], a, ia[3] == 0)) + mix(ua[0], u, false);
  results[10] = uint(all(lessThan(ivec2(a, ia[0]), ivec2(0, 4)))) + uint(any(greaterThanEqual(uvec2(ua[0], ua[2]), uvec2(6u, 2u))))*2u +
    uint(not(equal(ivec2(ia[0]), ivec2(3, 4))).y)*4u + uint(notEqual(vec2(fa[0]), vec2(1.5)).x)*8u;
}
)", { 7+u(-1)*100, u(-7)+300, 5+900, 10+400, 2+30+2*100+31*1000, 2+28*100, u(-4)+0xFF*100, 3|(5<<4), 0xA0000000u, u(-7)+5, 1+2+4, X, X, X, X, X } },
	{ "float built-in functions", R"(
void main()
{
  float x = fa[0]; float y = fa[1]; float h = fa[2]; float w = fa[3];
  vec3 v = vec3(x, y, h);
  values[0] = sin(x) + cos(y)*tan(h);
  values[1] = asin(h) + acos(h)*atan(y) + atan(y, x);
  values[2] = sinh(h) + cosh(h) + tanh(h) + asinh(y) + acosh(w) + atanh(h);
  values[3] = pow(x, w) + exp(h) + log(w) + exp2(y) + log2(w) + sqrt(w) + inversesqrt(w);
  values[4] = abs(y) + sign(y) + floor(y) + trunc(y) + round(x) + roundEven(2.5*h) + ceil(y) + fract(y);
  values[5] = mod(w, x) + min(x, y) + max(x, y) + clamp(y, -1.0, 1.0) + mix(x, y, h) + step(h, x) + smoothstep(0.0, 2.0, x);
  values[6] = fma(x, y, h) + length(v) + distance(v, vec3(w)) + dot(v, v) + cross(v, vec3(1.0, 0.0, 0.0)).y;
  vec3 n = normalize(v);
  values[7] = n.x + faceforward(v, n, vec3(0.0, 1.0, 0.0)).y + reflect(v, n).z + refract(n, vec3(0.0, 0.0, 1.0), 0.5).x;
  mat2 m = mat2(x, y, h, w);
  values[8] = determinant(m) + inverse(m)[1][0] + transpose(m)[0][1] + outerProduct(vec2(x, y), vec2(h, w))[1][0];
  values[9] = radians(w) + degrees(h);
  values[10] = mix(v, vec3(w), bvec3(true, false, true)).y + dot(x, h);
  results[0] = uint(isnan(y)) + uint(isinf(x))*2u;
}
)", { 0, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X } },
	{ "out and inout arguments", R"(
struct Pair { int a; int b; };
void get(out int v) { v = 7; }
void twice(inout int v) { v *= 2; }
void pair(out ivec2 p) { p = ivec2(4, 5); }
void put(out uint x) { x = 42u; }
struct Holder { ivec3 v; int k; };
void split(out int p, Holder seen, out ivec2 q) { p = 1; q = ivec2(2, seen.k - 1); }
int early(inout int v)
{
  if(v > 2)
  {
    v = 100;
    return 1;
  }
  v = -1;
  return 0;
}
void main()
{
  int a = 0;
  get(a);
  results[0] = uint(a);
  int b = ia[0];
  twice(b);
  results[1] = uint(b);
  int arr[3];
  arr[0] = 1; arr[1] = 2; arr[2] = 3;
  int i = 0;
  twice(arr[i++]);
  results[2] = uint(arr[0]*100 + arr[1]*10 + arr[2]);
  results[3] = uint(i);
  ivec3 v = ivec3(1, 2, 3);
  get(v.y);
  twice(v.z);
  results[4] = uint(v.x*100 + v.y*10 + v.z);
  ivec4 w = ivec4(0);
  pair(w.wy);
  results[5] = uint(w.x*1000 + w.y*100 + w.z*10 + w.w);
  Pair s;
  s.a = 1; s.b = 2;
  twice(s.b);
  get(s.a);
  results[6] = uint(s.a*10 + s.b);
  int t = 1;
  for(int k = 0; k < 3; ++k)
    twice(t);
  results[7] = uint(t);
  int e = ia[0];
  int r = early(e);
  int f = 1;
  int r2 = early(f);
  results[8] = uint(e*100 + r*10 + r2);
  results[9] = uint(f);
  put(results[10]);
  twice(ia[int(ua[2])]);
  results[11] = uint(ia[2]);
  Holder h = Holder(ivec3(ia[3]), 4);
  split(h.v.z, h, h.v.xy);
  results[12] = uint(h.v.x*100 + h.v.y*10 + h.v.z);
}
)", { 7, 6, 223, 1, 176, 504, 74, 8, 10010, u(-1), 42, 24, 231, X, X, X } },
	{ "compound assignment targets evaluated once", R"(
void main()
{
  int d[6];
  for(int k = 0; k < 6; ++k)
    d[k] = 12;
  int i = 0;
  d[i++] += 3; d[i++] -= 5; d[i++] *= 2; d[i++] /= 5; d[i++] <<= 2; d[i++] >>= 1;
  for(int k = 0; k < 6; ++k)
    results[k] = uint(d[k]);
  results[6] = uint(i);
  vec2 g[2];
  g[0] = vec2(1.5, 3.0); g[1] = g[0];
  i = 0;
  g[i++] *= mat2(2.0, 0.0, 1.0, 1.0);
  results[7] = uint(g[0].x*10.0) + uint(g[0].y*1000.0);
  results[8] = uint(g[1].x*10.0) + uint(g[1].y*1000.0) + uint(i)*100000u;
}
)", { 15, 7, 24, 2, 48, 6, 6, 30+4500, 15+3000+100000, X, X, X, X, X, X, X } },
	{ "increment and swizzle targets evaluated once", R"(
int counter;
int bump()
{
  counter += 1;
  return counter - 1;
}
void main()
{
  int a[2];
  a[0] = 0; a[1] = 0;
  int i = 0;
  a[i++] += 1;
  results[0] = uint(a[0]*10 + a[1]);
  results[1] = uint(i);
  ivec2 v[2];
  v[0] = ivec2(0); v[1] = ivec2(0);
  i = 0;
  v[i++].xy = ivec2(5, 6);
  results[2] = uint(v[0].x*1000 + v[0].y*100 + v[1].x*10 + v[1].y);
  results[3] = uint(i);
  counter = 0;
  int b[3];
  b[0] = 1; b[1] = 2; b[2] = 3;
  b[bump()]++;
  ++b[bump()];
  int old = b[bump()]--;
  results[4] = uint(b[0]*10000 + b[1]*100 + b[2]);
  results[5] = uint(old*10 + counter);
  ivec4 ws[2];
  ws[0] = ivec4(1, 2, 3, 4); ws[1] = ws[0];
  i = 0;
  ws[i++].wz += ivec2(10, 20);
  results[6] = uint(ws[0].x*1000 + ws[0].y*100 + ws[0].z*10 + ws[0].w);
  results[7] = uint(ws[1].z*10 + ws[1].w + i*1000);
  ua[bump()] -= 1u;
  results[8] = ua[3] + uint(counter)*100u;
  counter = 0;
  ia[bump()]++;
  results[9] = uint(ia[0]*100 + counter);
  results[11] = 5u;
  results[10 + bump()] *= 3u;
  results[12] = uint(counter);
}
)", { 10, 1, 5600, 1, 20302, 33, 1000+200+230+14, 1034, 408, 401, X, 15, 2, X, X, X } },
	{ "integer literals with a leading zero are decimal", R"(
void main()
{
  results[0] = uint(017 + ia[3]);
  results[1] = 010u + ua[2];
  results[2] = uint(ia[0] * 0010);
}
)",
		{ 17, 12, 30 }, LANGUAGE_READING },
	{ "a shift has the type of its left operand", R"(
int kind(int v) { return 1; }
int kind(uint v) { return 2; }
void main()
{
  int i = ia[1];
  uint u = ua[2];
  int x = i << u;
  results[0] = uint(x);
  int y = i;
  y <<= u;
  results[1] = uint(y);
  results[2] = ((i << u) < 0 ? 1u : 0u);
  results[3] = uint(int(float(i >> u)));
  results[4] = uint(kind(i << u)*10 + kind(u << i+9));
  results[5] = ua[1] >> ia[0];
  uint w = ua[1];
  w >>= ia[0];
  results[6] = w;
}
)",
		// -7<<2, -7>>2 is -2 (arithmetic), 0xFFFFFFF0>>3 is logical.
		{ u(-28), u(-28), 1, u(-2), 12, 0x1FFFFFFEu, 0x1FFFFFFEu }, LANGUAGE_READING },
	{ "vector shifts of mixed sign keep the left type", R"(
void main()
{
  uint u = ua[2];
  ivec2 v = ivec2(ia[1], ia[2]) >> u;
  results[0] = uint(v.x);
  results[1] = uint(v.y);
  uvec2 w = uvec2(ua[1], 8u) >> ivec2(ia[0], 1);
  results[2] = w.x;
  results[3] = w.y;
  ivec2 z = ivec2(ia[1], ia[0]);
  z <<= uvec2(u, 1u);
  results[4] = uint(z.x);
  results[5] = uint(z.y);
  z >>= u;
  results[6] = uint(z.x);
  results[7] = uint(all(lessThan(ivec2(ia[1]) << u, ivec2(0))) ? 1 : 0);
}
)",
		{ u(-2), 3, 0x1FFFFFFEu, 4, u(-28), 6, u(-7), 1 }, LANGUAGE_READING },
	{ "computed constants", R"(
const int K = -6;
const int M = K*2 + 1;
const uint U = uint(-K) << 2u;
const int S = K >> 1u;
const float F = float(M)*0.5;
const bool B = K < 0 && !(M > 0);
const int T = B ? 4 : 5;
const ivec2 V = ivec2(K, 3)*2;
const int N = V.y - V.x + ~K;
void main()
{
  const int L = -K*3;
  results[0] = uint(K + ia[3]);
  results[1] = uint(M);
  results[2] = U;
  results[3] = uint(S);
  results[4] = uint(int(F*2.0));
  results[5] = uint(T);
  results[6] = uint(N);
  results[7] = uint(L);
}
)",
		// ~K is 5; V is (-12, 6).
		{ u(-6), u(-11), 24, u(-3), u(-11), 4, 23, 18 }, LANGUAGE_READING },
	{ "decimal int literals past the ints stand for their bits", R"(
void main()
{
  int m = 4294967295;
  results[0] = uint(m);
  results[1] = uint(ia[0] + 4294967295);
  results[2] = uint(ia[1] - 4294967295);
  results[3] = uint(ia[3] - 2147483648);
  results[4] = uint(2147483648 / ia[0]);
  results[5] = 4294967295 < ia[3] ? 1u : 0u;
  results[6] = uint(-4294967295 + ia[0]);
  results[7] = uint(3000000000 >> 28);
}
)",
		// 4294967295 is -1, 2147483648 the least int, 3000000000 is 0xB2D05E00.
		{ 0xFFFFFFFFu, 2, u(-6), 0x80000000u, u(-715827882), 1, 4, u(-5) }, LANGUAGE_READING },

	// Constants that only a reading of the whole language takes: built-in
	// calls, matrices and structs in their values.
	{ "constants with built-in calls", R"(
const int C0 = -12;
const float S = sqrt(4.0);
const vec3 L = normalize(vec3(0.0, 3.0, 4.0));
const int C1 = max(C0, -9) + abs(C0);
const float T = S*2.0 + L.z;
const vec2 R = reflect(vec2(1.0, -1.0), vec2(0.0, 1.0));
const bool LT = any(lessThan(vec2(3.0, 1.0), vec2(2.0)));
void main()
{
  results[0] = uint(S*10.0);
  results[1] = uint(L.y*10.0 + 0.5);
  results[2] = uint(C1);
  results[3] = uint(T*10.0 + 0.5);
  results[4] = uint(clamp(C1, 0, 2) + ia[0]);
  float w[C1 + int(sqrt(16.0))];
  for(int i = 0; i < 7; ++i)
    w[i] = float(i);
  results[5] = uint(w[6]);
  results[6] = uint(R.y*10.0);
  results[7] = (LT ? 1u : 2u);
  values[0] = L.z;
  values[1] = T;
  values[2] = R.x;
}
)",
		// L is (0, 0.6, 0.8); max(-12, -9) + 12 is 3; R is (1, 1).
		{ 20, 6, 3, 48, 5, 6, 10, 1 }, LANGUAGE_READING },
	{ "constants with built-in calls of each family", R"(
const vec3 CR = cross(vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0));
const float SS = smoothstep(0.0, 2.0, 1.0) + mod(7.0, 3.0) + step(1.0, 0.5);
const uint UM = min(7u, 3u) + clamp(9u, 1u, 4u);
const ivec2 VM = max(ivec2(1, 5), 3);
const vec2 TR = vec2(sin(0.5), atan(1.0, 2.0)) + pow(2.0, 0.5) + fract(-1.25);
int f(int x)
{
  const float Q = inversesqrt(4.0);
  return int(Q*4.0*float(x));
}
void main()
{
  int a[VM.x];
  for(int i = 0; i < 3; ++i)
    a[i] = i*10;
  results[0] = uint(f(ia[0]));
  results[1] = uint(CR.z + SS*10.0);
  results[2] = UM + uint(VM.x + VM.y);
  results[3] = uint(a[2]);
  values[0] = TR.x;
  values[1] = TR.y;
}
)",
		// SS is 0.5 + 1 + 0; VM is (3, 5).
		{ 6, 16, 15, 20 }, LANGUAGE_READING },
	{ "constants over a matrix", R"(
const mat2 M = mat2(1.0, -2.0, 0.5, 3.0);
const mat2 M2 = M*2.0;
const float F = M[1][0] + 1.0;
const vec2 V = M[1];
const vec2 P = M*vec2(1.0, 2.0);
void main()
{
  results[0] = uint(int(M2[1][1]));
  results[1] = uint(int(F*2.0));
  results[2] = uint(int(V.y));
  results[3] = uint(int(P.y) + ia[0]);
  values[0] = M2[0][1];
  values[1] = P.x;
}
)",
		// P is the first column plus twice the second: (2, 4).
		{ 6, 3, 3, 7 }, LANGUAGE_READING },
	{ "a constant struct", R"(
struct P { int a; ivec2 v; };
const P CP = P(-3, ivec2(4, -5));
const int X = CP.a*2 + CP.v.y;
void main()
{
  results[0] = uint(X);
  results[1] = uint(CP.v.x + ia[0]);
}
)",
		{ u(-11), 7 }, LANGUAGE_READING },
	{ "constants from members of computed constant structs", R"(
struct KS { int a; int b; };
struct KM { int id; mat2 m; };
const KS KC = KS(3, 2 * 2);
const int KN = KC.a;
const KM C = KM(1 + 1, mat2(0.5, 1.0, 1.5, 2.0) * 2.0);
const mat2 KX = C.m;
const float KF = C.m[1][1] + KX[0][1];
void main()
{
  int arr[C.id];
  float b[KN + KC.b];
  arr[1] = ia[0];
  b[6] = KF;
  results[0] = uint(KN*10 + KC.b);
  results[1] = uint(arr[1] + C.id*10);
  results[2] = uint(int(b[6]));
  results[3] = uint(int(KX[1][0]) + ia[0]);
}
)",
		{ 34, 23, 6, 6 }, LANGUAGE_READING },
	{ "matrices built from larger ones", R"(
const mat2 G = mat2(mat3(2.0));
const mat2x3 H = mat2x3(mat4(vec4(1.0, 2.0, 3.0, 4.0), vec4(5.0, 6.0, 7.0, 8.0), vec4(9.0), vec4(1.0)));
void main()
{
  const mat3 L = mat3(mat4(3.0));
  float d[int(mat2(mat3(3.0))[1][1])];
  mat2 m = mat2(mat3(vec3(fa[0]), vec3(fa[1]), vec3(fa[2])));
  d[2] = L[2][2] + L[0][1];
  results[0] = uint(int(G[0][0]) + int(G[1][1])*10);
  results[1] = uint(int(H[1][2])*10 + int(H[0][1]));
  results[2] = uint(int(d[2]));
  results[3] = uint(int(m[1][1]*4.0) + int(m[0][1]*2.0));
}
)",
		{ 22, 72, 3, u(-6) }, LANGUAGE_READING },
	// An array's size must be a literal in SPIR-V, however it is computed.
	{ "array sizes from matrix products and struct members", R"(
struct S { int n; mat2 m; vec3 v; };
const mat2 M = mat2(1.0, 2.0, 3.0, 4.0);
const mat2x3 N = mat2x3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0);
const S C = S(3, M, vec3(2));
const int NA = int((N*vec2(1.0, 1.0)).z) + int((vec3(1.0)*N).y);
const int NB = C.n + int(C.m[1][1]) + int(C.v.z);
const int NC = int(mat2(2.0)[1][1]) + int(mat2(2.0)[0][1]) + int(-M[1].x) + int(outerProduct(vec2(2.0), vec3(3.0))[1][1]);
void main()
{
  float a[NA];
  float b[NB];
  float c[NC];
  float d[int((M*M)[1][1])];
  int k = ia[0] - 3;
  a[NA - 1 + k] = float(NA);
  b[NB - 1 + k] = float(NB);
  c[NC - 1 + k] = float(NC);
  d[21 + k] = 22.0;
  results[0] = uint(a[NA - 1]);
  results[1] = uint(b[NB - 1]);
  results[2] = uint(c[NC - 1]);
  results[3] = uint(d[21]);
}
)",
		// N*(1, 1) is (5, 7, 9), (1, 1, 1)*N is (6, 15); M*M is (7, 10, 15, 22).
		{ 24, 9, 5, 22 }, LANGUAGE_READING },
	{ "array sizes from matrix functions", R"(
const mat2 M = mat2(1.0, 2.0, 3.0, 4.0);
const mat3 D = mat3(2.0, 0.0, 0.0, 0.0, 4.0, 0.0, 1.0, 0.0, 1.0);
const int NA = int(determinant(M)) + 4;
const int NB = int(inverse(D)[2][0]*-10.0) + int(determinant(D));
const int NC = int(matrixCompMult(D, D)[1][1]);
void main()
{
  float a[NA];
  float b[NB];
  float c[NC];
  float d[int(transpose(M)[0][1])];
  int k = ia[0] - 3;
  a[NA - 1 + k] = float(NA);
  b[NB - 1 + k] = float(NB);
  c[NC - 1 + k] = float(NC);
  d[2 + k] = 3.0;
  results[0] = uint(a[NA - 1]);
  results[1] = uint(b[NB - 1]);
  results[2] = uint(c[NC - 1]);
  results[3] = uint(d[2]);
}
)",
		// determinant(M) is -2; inverse(D)[2][0] is -0.5.
		{ 2, 13, 16, 3 }, LANGUAGE_READING, true },
	{ "array sizes from integer and relational functions", R"(
const int NA = bitCount(7) + bitCount(240u) + findLSB(8) + findMSB(256u);
const int NB = findMSB(-9) + findMSB(0) + findLSB(0) + (bitfieldReverse(1) >> 30) + 10;
const int NC = int(any(equal(ivec2(1, 2), ivec2(3, 2)))) + int(all(lessThan(vec2(1.0), vec2(2.0, 0.5))))*2
  + int(not(bvec2(true, false)).y)*4 + int(fma(2.0, 3.0, 1.0)) + int(isnan(1.0));
void main()
{
  float a[NA];
  float b[NB];
  float c[NC];
  int k = ia[0] - 3;
  a[NA - 1 + k] = float(NA);
  b[NB - 1 + k] = float(NB);
  c[NC - 1 + k] = float(NC);
  results[0] = uint(a[NA - 1]);
  results[1] = uint(b[NB - 1]);
  results[2] = uint(c[NC - 1]);
}
)",
		// NA is 3 + 4 + 3 + 8; NB is 3 - 1 - 1 - 2 + 10 (the highest 0 of -9 is bit 3); NC is 1 + 0 + 4 + 7.
		{ 18, 9, 12 }, LANGUAGE_READING, true },
	// A statement may start with a variable that hides a struct's name.
	{ "statements starting with a variable named like a struct", R"(
struct P { int a; int b; };
int f(int P) { P = P * 2; P += 1; return P; }
int g(P P) { P.b = 5; P.a++; return P.a*10 + P.b; }
int k() { P p = P(ia[2], 0); return g(p); }
int m() { int P[2]; P[0] = ia[0]; P[1] = P[0]*4; P[0]--; return P[0] + P[1]; }
int n()
{
  int s = 0;
  for(int P = 0; P < ia[0]; ++P)
  {
    P++;
    s += P;
  }
  return s;
}
void main()
{
  int P = ia[0];
  P += 2;
  P++;
  results[0] = uint(P);
  results[1] = uint(f(ia[1]));
  results[2] = uint(k());
  results[3] = uint(m());
  results[4] = uint(n());
}
)",
		// P runs 0, 1 (added), 2, 3 (added), 4.
		{ 6, u(-13), 135, 14, 4 }, LANGUAGE_READING },
};

// Must stay below the array: objects at namespace scope in one source file are initialised in the
// order of their definitions, so the entries are ready when this one is built from them. Both
// names sit in an unnamed namespace, which lets another source file use the same names without a
// clash at link time.
const CaseTable table(cases);

// GoogleTest makes one instance of each test in the suite for each value listed, under the prefix
// Groups, and group_name supplies the last part of the test's name. Those names must be unique
// within the suite and hold only letters, digits and underscores. A group that an entry of the
// array uses has to be in this list as well, or no instance made here gets it as its parameter.
INSTANTIATE_TEST_SUITE_P(Groups, ExecutionDifferentialTest, testing::Values(EXPRESSIONS, NEIGHBOURS, LANGUAGE_READING),
	group_name);

}
} // namespace LanguageCases
} // namespace QorTest
