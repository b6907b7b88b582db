/*
 * Computes GLSL built-in functions on constant arguments, where an argument is a list of
 * components and a scalar has one. evaluate_constant_builtin() hands the vector functions to
 * geometric(), does any and all itself, and runs the rest component by component through unary(),
 * binary() or ternary(), chosen by argument count. An empty Variant from those means that the name
 * doesn't fit the types or that the function is undefined for the values. It makes the whole
 * evaluation return false, and result may then be partly filled, so it is meaningful just when
 * true is returned.
 */
#include "gl/sl/spirv/spirv_constant_builtins.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Qor {
namespace GL {
namespace SL {

namespace {

template<typename T>
bool is(const Variant& v) { return v.check_type<T>(); }

// Used after is() has confirmed the type, or after the type has been found equal to that of a
// confirmed argument.
template<typename T>
T get(const Variant& v) { return v.value<T>(); }

const float pi = 3.14159265358979323846f;

/** A value, or none where the function is undefined. */
Variant defined(bool ok, float value)
{
	// The value has been computed by the time ok is looked at: asin(2.0) yields a NaN that is
	// dropped here. A NaN argument fails the range tests in unary_float() and so gives none as
	// well.
	return (ok ? Variant(value) : Variant());
}

Variant unary_float(const std::string& f, float x)
{
	if(f=="radians") return x*(pi/180.0f);
	if(f=="degrees") return x*(180.0f/pi);
	if(f=="sin") return std::sin(x);
	if(f=="cos") return std::cos(x);
	if(f=="tan") return std::tan(x);
	if(f=="asin") return defined(std::abs(x)<=1.0f, std::asin(x));
	if(f=="acos") return defined(std::abs(x)<=1.0f, std::acos(x));
	if(f=="atan") return std::atan(x);
	if(f=="sinh") return std::sinh(x);
	if(f=="cosh") return std::cosh(x);
	if(f=="tanh") return std::tanh(x);
	if(f=="asinh") return std::asinh(x);
	if(f=="acosh") return defined(x>=1.0f, std::acosh(x));
	if(f=="atanh") return defined(std::abs(x)<1.0f, std::atanh(x));
	if(f=="exp") return std::exp(x);
	if(f=="log") return defined(x>0.0f, std::log(x));
	if(f=="exp2") return std::exp2(x);
	if(f=="log2") return defined(x>0.0f, std::log2(x));
	if(f=="sqrt") return defined(x>=0.0f, std::sqrt(x));
	if(f=="inversesqrt") return defined(x>0.0f, 1.0f/std::sqrt(x));
	if(f=="abs") return std::abs(x);
	if(f=="sign") return (x>0.0f ? 1.0f : x<0.0f ? -1.0f : 0.0f);
	if(f=="floor") return std::floor(x);
	if(f=="ceil") return std::ceil(x);
	if(f=="trunc") return std::trunc(x);
	// Halves round to even, the direction the language leaves to round too.
	if(f=="round" || f=="roundEven") return std::nearbyint(x);
	if(f=="fract") return x-std::floor(x);
	return Variant();
}

/** The integer functions of bits, on the bits of either signedness. */
Variant unary_bits(const std::string& f, std::uint32_t bits, bool sign)
{
	// The -1 stays when no bit is found, which is the answer for findLSB(0) and findMSB(0), and
	// also for findMSB(-1), whose inverted bits are 0.
	int lowest = -1, highest = -1, count = 0;
	// A negative value's most significant bit is its highest 0.
	std::uint32_t searched = (sign && (bits>>31) ? ~bits : bits);
	// The first set bit fixes lowest, while later ones keep overwriting highest: 12 is binary 1100
	// and gives 2 and 3. For a signed -8 the inverted bits are 7, so highest is 2.
	for(int i=0; i<32; ++i)
	{
		count += (bits>>i)&1;
		if(lowest<0 && ((bits>>i)&1))
			lowest = i;
		if((searched>>i)&1)
			highest = i;
	}
	// Counts and positions are int for unsigned arguments too; bitfieldReverse keeps the
	// argument's type.
	if(f=="bitCount") return count;
	if(f=="findLSB") return lowest;
	if(f=="findMSB") return highest;
	if(f=="bitfieldReverse")
	{
		std::uint32_t reversed = 0;
		for(int i=0; i<32; ++i)
			reversed |= ((bits>>i)&1)<<(31-i);
		return (sign ? Variant(static_cast<int>(reversed)) : Variant(reversed));
	}
	return Variant();
}

Variant unary(const std::string& f, const Variant& x)
{
	if(is<bool>(x) && f=="not")
		return !get<bool>(x);
	if(is<float>(x) && (f=="isnan" || f=="isinf"))
		return (f=="isnan" ? std::isnan(get<float>(x)) : std::isinf(get<float>(x)));
	if(is<unsigned>(x))
		return unary_bits(f, get<unsigned>(x), false);
	if(is<float>(x))
		return unary_float(f, get<float>(x));
	if(is<int>(x))
	{
		int v = get<int>(x);
		// Tests for the presence of a value, not for nonzero: bitCount(0) is a valid 0. Names
		// unknown to unary_bits() go on to abs and sign.
		if(Variant bits = unary_bits(f, static_cast<std::uint32_t>(v), true); !bits.empty())
			return bits;
		// The most negative value is its own absolute value, as in the shader.
		if(f=="abs") return (v<0 ? static_cast<int>(0u-static_cast<unsigned>(v)) : v);
		if(f=="sign") return (v>0 ? 1 : v<0 ? -1 : 0);
	}
	return Variant();
}

template<typename T>
Variant min_max(const std::string& f, T a, T b)
{
	if(f=="min") return (b<a ? b : a);
	if(f=="max") return (a<b ? b : a);
	return Variant();
}

template<typename T>
Variant compare(const std::string& f, T a, T b)
{
	if(f=="equal") return a==b;
	if(f=="notEqual") return a!=b;
	if(f=="lessThan") return a<b;
	if(f=="lessThanEqual") return a<=b;
	if(f=="greaterThan") return a>b;
	if(f=="greaterThanEqual") return a>=b;
	return Variant();
}

Variant binary(const std::string& f, const Variant& a, const Variant& b)
{
	if(a.type()!=b.type())
		return Variant();
	// Comparisons are split off first because they accept bool and return bool. A name that merely
	// starts alike gets an empty result from compare().
	if(f=="equal" || f=="notEqual" || f.compare(0, 4, "less")==0 || f.compare(0, 7, "greater")==0)
	{
		if(is<bool>(a)) return compare(f, get<bool>(a), get<bool>(b));
		if(is<int>(a)) return compare(f, get<int>(a), get<int>(b));
		if(is<unsigned>(a)) return compare(f, get<unsigned>(a), get<unsigned>(b));
		if(is<float>(a)) return compare(f, get<float>(a), get<float>(b));
		return Variant();
	}
	if(is<int>(a))
		return min_max(f, get<int>(a), get<int>(b));
	if(is<unsigned>(a))
		return min_max(f, get<unsigned>(a), get<unsigned>(b));
	if(!is<float>(a))
		return Variant();
	float x = get<float>(a), y = get<float>(b);
	// A negative base has no result even where std::pow has one, as for pow(-2.0, 2.0). A zero
	// base needs a positive exponent.
	if(f=="pow") return defined(x>0.0f || (x==0.0f && y>0.0f), std::pow(x, y));
	// The language passes the y coordinate first, like std::atan2, so x and y go through in the
	// order given.
	if(f=="atan") return defined(x!=0.0f || y!=0.0f, std::atan2(x, y));
	// Rounds the quotient down, so the result takes the sign of y: mod(-1.0, 3.0) is 2, where
	// std::fmod would give -1.
	if(f=="mod") return defined(y!=0.0f, x-y*std::floor(x/y));
	// The edge comes first, and a value equal to it gives 1.
	if(f=="step") return (y<x ? 0.0f : 1.0f);
	return min_max(f, x, y);
}

template<typename T>
Variant clamp(T x, T lo, T hi)
{
	// Undefined when the bounds are reversed; a NaN bound fails the comparison too.
	return (lo<=hi ? Variant(std::min(std::max(x, lo), hi)) : Variant());
}

Variant ternary(const std::string& f, const Variant& a, const Variant& b, const Variant& c)
{
	// With a bool selector this is a choice, true taking b, and works for any type a and b share.
	// It has to precede the test that all three types agree.
	if(f=="mix" && is<bool>(c))
		return (a.type()==b.type() ? (get<bool>(c) ? b : a) : Variant());
	if(a.type()!=b.type() || a.type()!=c.type())
		return Variant();
	if(f=="clamp" && is<int>(a))
		return clamp(get<int>(a), get<int>(b), get<int>(c));
	if(f=="clamp" && is<unsigned>(a))
		return clamp(get<unsigned>(a), get<unsigned>(b), get<unsigned>(c));
	if(!is<float>(a))
		return Variant();
	float x = get<float>(a), y = get<float>(b), z = get<float>(c);
	if(f=="clamp") return clamp(x, y, z);
	if(f=="fma") return std::fma(x, y, z);
	if(f=="mix") return x*(1.0f-z)+y*z;
	if(f=="smoothstep")
	{
		// x and y are the edges and z the value. Equal edges are refused too, which keeps the
		// division below from being by zero. With edges 0 and 4 and a value of 1, t is 0.25 and
		// the result 0.15625.
		if(!(x<y))
			return Variant();
		float t = std::min(std::max((z-x)/(y-x), 0.0f), 1.0f);
		return t*t*(3.0f-2.0f*t);
	}
	return Variant();
}

bool get_floats(const std::vector<Variant>& components, std::vector<float>& floats)
{
	for(const Variant& c: components)
	{
		if(!is<float>(c))
			return false;
		floats.push_back(get<float>(c));
	}
	return true;
}

// Reads b up to the length of a, so b must not be shorter; geometric() compares the sizes first.
float dot(const std::vector<float>& a, const std::vector<float>& b)
{
	float sum = 0.0f;
	for(std::size_t i=0; i<a.size(); ++i)
		sum += a[i]*b[i];
	return sum;
}

bool geometric(const std::string& f, const std::vector<std::vector<Variant>>& args, std::vector<Variant>& result)
{
	std::vector<float> a, b;
	if(!get_floats(args[0], a) || (args.size()>1 && !get_floats(args[1], b)))
		return false;
	bool pair = (f=="dot" || f=="distance" || f=="cross");
	// Sizes have to match exactly: a scalar isn't spread over a vector here, unlike in the
	// component-wise functions.
	if(args.size()!=(pair ? 2u : 1u) || (pair && a.size()!=b.size()))
		return false;
	if(f=="dot")
		result.assign(1, dot(a, b));
	else if(f=="length")
		result.assign(1, std::sqrt(dot(a, a)));
	else if(f=="distance")
	{
		for(std::size_t i=0; i<a.size(); ++i)
			a[i] -= b[i];
		result.assign(1, std::sqrt(dot(a, a)));
	}
	else if(f=="normalize")
	{
		float length = std::sqrt(dot(a, a));
		// A zero vector has no direction, and dividing by its length would give NaN.
		if(length==0.0f)
			return false;
		result.clear();
		for(float c: a)
			result.push_back(c/length);
	}
	else if(f=="cross" && a.size()==3)
		result = { a[1]*b[2]-b[1]*a[2], a[2]*b[0]-b[2]*a[0], a[0]*b[1]-b[0]*a[1] };
	else
		return false;
	return true;
}

} // namespace

bool evaluate_constant_builtin(const std::string& name, const std::vector<std::vector<Variant>>& args,
	std::vector<Variant>& result)
{
	if(args.empty() || args.size()>3)
		return false;
	if(name=="dot" || name=="length" || name=="distance" || name=="normalize" || name=="cross")
		return geometric(name, args, result);
	if(name=="any" || name=="all")
	{
		if(args.size()!=1)
			return false;
		bool any = false, all = true;
		for(const Variant& c: args[0])
		{
			if(!is<bool>(c))
				return false;
			any = any || get<bool>(c);
			all = all && get<bool>(c);
		}
		result.assign(1, (name=="any" ? any : all));
		return true;
	}

	std::size_t n = 0;
	for(const std::vector<Variant>& a: args)
		n = std::max(n, a.size());
	// Arguments are as long as the longest or a single component, which is then reused for every
	// i: mix with sizes 3, 3 and 1 gives n = 3 and one shared weight.
	for(const std::vector<Variant>& a: args)
		if(a.size()!=n && a.size()!=1)
			return false;
	// Overwrites result before the arguments are read, so it must not be one of the lists in args.
	result.assign(n, Variant());
	for(std::size_t i=0; i<n; ++i)
	{
		auto arg = [&](std::size_t j) -> const Variant& { return args[j][args[j].size()==1 ? 0 : i]; };
		if(args.size()==1)
			result[i] = unary(name, arg(0));
		else if(args.size()==2)
			result[i] = binary(name, arg(0), arg(1));
		else
			result[i] = ternary(name, arg(0), arg(1), arg(2));
		// One undefined component spoils the whole vector: for sqrt of (4, -1) the first gives 2,
		// the second none, and the call fails.
		if(result[i].empty())
			return false;
	}
	return true;
}

} // namespace SL
} // namespace GL
} // namespace Qor
