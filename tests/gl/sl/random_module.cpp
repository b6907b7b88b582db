/*
 * Grows random GLSL modules from a seed: expression methods return source text built from smaller
 * pieces, statement methods append lines to out, and generate() joins globals, helpers and main
 * into one module. The scopes and globals say which names may be used, writes collects the roots
 * that the text built so far may change, and calls_left limits the helper calls a body may lead
 * to. A method that must know what one piece writes swaps writes out, builds the piece, inspects
 * the set and merges the old one back. Helpers come before main and join the lists of callable
 * functions only when finished, so calls lead only to earlier ones. Main ends by storing what it
 * can still see into r, and make_random_module() hands the text on for uniforms and resources.
 */
#include "tests/gl/sl/random_module.h"
#include "tests/gl/sl/random_module_generator.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace QorTest {

namespace Generation {

// Emitted right after the stage header, because globals, helpers and constructors may name P or Q.
// The methods path(), initialise() and checksums() spell out these member names and the four
// elements of a, so a change here has to be made there too.
const char structs[] =
	"struct P { int x; int y; };\n"
	"struct Q { ivec2 v; int a[4]; P p; };\n";

/** The variables in scope; a local hides the global of its name. */
std::vector<Variable> Generator::visible(bool writable_only) const
{
	std::set<std::string> locals;
	for(const std::vector<Variable>& s: scopes)
		for(const Variable& v: s)
			locals.insert(v.name);
	std::vector<Variable> result;
	for(const Variable& v: globals)
		if((!writable_only || v.writable) && !locals.count(v.name))
			result.push_back(v);
	for(const std::vector<Variable>& s: scopes)
		for(const Variable& v: s)
			if(!writable_only || v.writable)
				result.push_back(v);
	return result;
}

/** Whether a variable of one of the names, local or global, holds a vector. */
bool Generator::writes_vector(const std::set<std::string>& roots) const
{
	// A Q counts because its member v is an ivec2. Only names are compared, so a global hidden by
	// a local matches too, which errs towards true.
	auto holds = [&roots](const Variable& v){ return roots.count(v.name) && (vector_size(v.type)>1 || v.type==Q_STRUCT); };
	for(const Variable& v: globals)
		if(holds(v))
			return true;
	for(const std::vector<Variable>& s: scopes)
		for(const Variable& v: s)
			if(holds(v))
				return true;
	return false;
}

Type Generator::random_type(bool with_float)
{
	// FLOAT stands last so that below(10) leaves it out and below(11) lets it in. A new type
	// belongs before it, and both counts then have to grow. INT fills three places to be drawn
	// more often.
	static const Type types[] = { INT, INT, INT, IVEC2, IVEC3, IVEC4, ARRAY, P_STRUCT, Q_STRUCT, UINT, FLOAT };
	return types[random.below(with_float ? 11 : 10)];
}

std::string Generator::declarator(Type t, const std::string& name) const
{
	// The size of an ARRAY follows the name, and it is the same 4 that path(), initialise() and
	// checksums() count on.
	return std::string(type_names[t])+" "+name+(t==ARRAY ? "[4]" : "");
}

std::string Generator::literal()
{
	switch(random.below(6))
	{
	// Gives -1 down to -20. The parentheses keep a minus sign placed in front from joining this
	// one into a decrement.
	case 0: return "("+std::to_string(-1-static_cast<int>(random.below(20)))+")";
	// The largest value is 999999*1237+999 = 1236999762, which still fits a signed 32-bit int;
	// adding two such values can already wrap.
	case 1: return std::to_string(random.below(1000000)*1237+random.below(1000));
	default: return std::to_string(random.below(16));
	}
}

std::string Generator::expression(Type t, unsigned depth)
{
	switch(t)
	{
	case INT: return int_expression(depth);
	case BOOL: return bool_expression(depth);
	case UINT: return uint_expression(depth);
	case FLOAT: return float_expression(depth);
	case IVEC2: case IVEC3: case IVEC4: return vector_expression(t, depth);
	case P_STRUCT: return struct_expression(t, depth);
	// ARRAY and Q_STRUCT end up here too, and constructor() would answer them with an int. Code
	// that needs a value of these types therefore copies a variable, calls call_constructor() or
	// fills the parts through initialise().
	default: return constructor(t, depth);
	}
}

/** A subscript kept in range whatever its operand yields. */
std::string Generator::index(unsigned size, unsigned depth)
{
	// Depth 0 gives a constant, which is what callers ask for when a subscript must not write
	// anything or depend on the order of evaluation.
	if(depth==0 || random.chance(30))
		return std::to_string(random.below(size));
	// A mask brings negative operands into range as well: -1 & 3 is 3. It fits only the sizes 2, 4
	// and 8, so a size of 3 must not come here with a depth above 0.
	return "("+int_expression(depth-1)+") & "+std::to_string(size==2 ? 1 : size==8 ? 7 : 3);
}

std::string Generator::int_leaf()
{
	std::vector<Variable> vars = visible(false);
	unsigned choice = random.below(10);
	// When the variable picked is a FLOAT or BOOL, nothing is returned here and the read of ia
	// below follows, as choice is then under 7.
	if(choice<5 && !vars.empty())
	{
		const Variable& v = vars[random.below(vars.size())];
		if(v.type==UINT)
			return "int("+v.name+")";
		if(v.type!=FLOAT && v.type!=BOOL)
			return read_path(v, INT);
	}
	if(choice<7)
		return "ia["+std::to_string(random.below(8))+"]";
	if(choice==7)
		return "int(ua["+std::to_string(random.below(4))+"])";
	return literal();
}

/** A subscript of base; without self_writing_subscripts, one that writes
the variable subscripted is replaced by a constant. */
std::string Generator::subscript(const std::string& base, unsigned size, unsigned depth)
{
	// The set is emptied so that, after the text is built, it holds only what this subscript
	// writes; the old content is merged back at the end.
	std::set<std::string> outer;
	std::swap(outer, writes);
	// For a base of "g2.a" the root is "g2", the form in which writes and Function::writes record
	// variables.
	std::string root = base.substr(0, base.find_first_of(".["));
	std::string text;
	// With self_writing_subscripts the root is passed on as a name the helper has to write, so
	// that only such calls qualify. If call() refuses, index() supplies the text instead.
	if(options.call_subscripts && !no_call_subscripts && depth>0 && random.chance(40)
		&& call(depth-1, text, nullptr, options.self_writing_subscripts ? root : std::string()))
		text = "("+text+") & "+std::to_string(size==2 ? 1 : size==8 ? 7 : 3);
	else
		text = index(size, depth);
	// This also catches a write inside index(), such as an increment of the same array. The root
	// stays in writes although its text is dropped, which only makes later choices more careful.
	if(writes.count(root) && !options.self_writing_subscripts)
		text = "0";
	writes.insert(outer.begin(), outer.end());
	return text;
}

/** A read of an int inside the variable, with constant subscripts. */
std::string Generator::read_path(const Variable& v, Type want)
{
	std::string text;
	// Depth 0 is what makes the subscripts constant. The result of path() is not checked, so v
	// must hold a part of the wanted type; otherwise the text comes back empty.
	path(v.name, v.type, want, 0, text);
	return text;
}

/** Extends base of type have to a part of type want; false when it holds none. */
bool Generator::path(const std::string& base, Type have, Type want, unsigned depth, std::string& text)
{
	static const char components[] = "xyzw";
	// A variable of the wanted type is used whole. This is also where the recursion through a
	// member of a Q can end. When the result is false, text has not been touched.
	if(have==want)
	{
		text = base;
		return true;
	}
	if(want==INT)
	{
		switch(have)
		{
		case IVEC2: case IVEC3: case IVEC4:
		{
			unsigned n = vector_size(have);
			// An ivec3 goes by component name because no mask yields exactly 0 to 2, as index()
			// would need.
			if(n==3 || random.chance(60))
				text = base+"."+components[random.below(n)];
			else
				text = base+"["+subscript(base, n, depth)+"]";
			return true;
		}
		case ARRAY: text = base+"["+subscript(base, 4, depth)+"]"; return true;
		case P_STRUCT: text = base+(random.chance(50) ? ".x" : ".y"); return true;
		case Q_STRUCT:
			// The member's text becomes the new base, so "g1" can grow to "g1.p" and then to
			// "g1.p.y".
			switch(random.below(3))
			{
			case 0: return path(base+".v", IVEC2, INT, depth, text);
			case 1: return path(base+".a", ARRAY, INT, depth, text);
			default: return path(base+".p", P_STRUCT, INT, depth, text);
			}
		default: return false;
		}
	}
	if(want==IVEC2 && (have==IVEC3 || have==IVEC4))
	{
		// Distinct components, so that the swizzle can be written to.
		unsigned n = vector_size(have);
		// The offset from a is 1 to n-1, so b cannot come back to a. With n = 3 and a = 2, a draw
		// of 0 gives b = (2+1+0)%3 = 0 and the swizzle ".zx". A repeated component would be
		// refused as the target of an assignment.
		unsigned a = random.below(n), b = (a+1+random.below(n-1))%n;
		text = base+"."+components[a]+components[b];
		return true;
	}
	if(have==Q_STRUCT && want==IVEC2)
	{
		text = base+".v";
		return true;
	}
	if(have==Q_STRUCT && want==P_STRUCT)
	{
		text = base+".p";
		return true;
	}
	return false;
}

/** An assignable part of a variable whose root is not in roots yet. */
bool Generator::lvalue(Type t, unsigned depth, std::set<std::string>& roots, std::string& text)
{
	std::vector<Variable> vars = visible(true);
	// Globals are what the helpers write, so they are the interesting targets.
	if(!random.chance(25) || vars.empty())
	{
		// Three times in four the choice narrows to names that begin with g, the prefix generate()
		// gives its globals. When no such name is writable the full list is kept.
		std::vector<Variable> global_vars;
		for(const Variable& v: vars)
			if(v.name[0]=='g')
				global_vars.push_back(v);
		if(!global_vars.empty())
			vars = global_vars;
	}
	for(unsigned tries=0; tries<8 && !vars.empty(); ++tries)
	{
		// Skipping names in roots is how call() keeps its out arguments apart and how assignment()
		// keeps a compound target away from what its right side writes.
		const Variable& v = vars[random.below(vars.size())];
		if(roots.count(v.name) || v.type==FLOAT || v.type==BOOL)
			continue;
		if(path(v.name, v.type, t, depth, text))
		{
			roots.insert(v.name);
			// The root goes into two sets: roots serves the exclusions of the caller, and writes
			// tells the enclosing constructs that this variable changes.
			writes.insert(v.name);
			return true;
		}
	}
	// The buffer array is the last resort for an int, so an INT request with empty roots succeeds.
	// For other types, or once ia is taken, the caller has to handle false.
	if(t==INT && !roots.count("ia"))
	{
		roots.insert("ia");
		writes.insert("ia");
		text = "ia["+index(8, depth)+"]";
		return true;
	}
	return false;
}

std::string Generator::int_expression(unsigned depth)
{
	// Nested expressions get a smaller depth, and the recursion ends here. Where the result has an
	// operator at its top level it comes in parentheses, so callers can join pieces without regard
	// to precedence.
	if(depth==0)
		return int_leaf();
	static const char* const operators[] = { "+", "-", "&", "|", "^", "+", "-" };
	std::string text;
	switch(random.below(16))
	{
	case 0: case 1: case 2:
		return "("+int_expression(depth-1)+" "+operators[random.below(7)]+" "+int_expression(depth-1)+")";
	case 3:
		return "("+int_expression(depth-1)+" * "+std::to_string(2+random.below(8))+")";
	case 4:
		// GLSL leaves a shift by a negative count or by 32 and more undefined, so the count is
		// masked to 0 to 15. A negative operand is covered as well: -3 & 15 is 13.
		if(options.mixed_shifts && random.chance(30))
			return "("+int_expression(depth-1)+(random.chance(50) ? " << (" : " >> (")+uint_expression(depth-1)+" & 15u))";
		return "("+int_expression(depth-1)+(random.chance(50) ? " << (" : " >> (")+int_expression(depth-1)+" & 15))";
	case 5:
		return (random.chance(50) ? "(-" : "(~")+int_expression(depth-1)+")";
	case 6:
		return "("+bool_expression(depth-1)+" ? "+int_expression(depth-1)+" : "+int_expression(depth-1)+")";
	// A refused call breaks out to the leaf at the end of the method, as the other cases do when
	// they find nothing that fits.
	case 7: case 8:
		if(call(depth-1, text))
			return text;
		break;
	case 9:
	{
		std::set<std::string> roots;
		if(lvalue(INT, depth-1, roots, text))
		{
			static const char* const steps[] = { "++", "--" };
			const char* step = steps[random.below(2)];
			return random.chance(50) ? "("+text+step+")" : std::string("(")+step+text+")";
		}
		break;
	}
	case 10:
		return "("+assignment(depth-1, true)+")";
	case 11:
	{
		static const char components[] = "xyzw";
		// Relies on IVEC2, IVEC3 and IVEC4 being consecutive enumerators, as bool_expression()
		// does too.
		Type t = static_cast<Type>(IVEC2+random.below(3));
		return vector_expression(t, depth-1)+"."+components[random.below(vector_size(t))];
	}
	case 12:
		// A variable named P would hide the constructor of the struct. The case with min and max
		// asks the same question about the built-in functions.
		if(hidden("P"))
			break;
		return struct_expression(P_STRUCT, depth-1)+(random.chance(50) ? ".x" : ".y");
	case 13:
		// The depth is passed on whole because index() lowers it itself before building an
		// operand.
		return "ia["+index(8, depth)+"]";
	case 14:
		if(hidden("min") || hidden("max"))
			break;
		return std::string(random.chance(50) ? "min(" : "max(")+int_expression(depth-1)+", "+int_expression(depth-1)+")";
	default:
	{
		std::vector<Variable> vars = visible(false);
		if(!vars.empty())
		{
			const Variable& v = vars[random.below(vars.size())];
			// There is no int inside a UINT, FLOAT or BOOL variable, so path() refuses these and
			// the leaf takes over.
			if(path(v.name, v.type, INT, depth, text))
				return text;
		}
		break;
	}
	}
	return int_leaf();
}

std::string Generator::bool_expression(unsigned depth)
{
	static const char* const comparisons[] = { "<", "<=", ">", ">=", "==", "!=" };
	if(depth==0)
		return "("+int_leaf()+" "+comparisons[random.below(6)]+" "+int_leaf()+")";
	switch(random.below(9))
	{
	case 0: return "("+bool_expression(depth-1)+" && "+bool_expression(depth-1)+")";
	case 1: return "("+bool_expression(depth-1)+" || "+bool_expression(depth-1)+")";
	// ^^ evaluates both sides, while && and || may skip the right one, so the three differ in
	// which writes of their operands take place.
	case 8: return "("+bool_expression(depth-1)+" ^^ "+bool_expression(depth-1)+")";
	// The operand is itself in parentheses or starts with another "!", so the negation covers all
	// of it.
	case 2: return "!"+bool_expression(depth-1);
	case 3:
	{
		Type t = static_cast<Type>(IVEC2+random.below(3));
		// In GLSL, == and != on two vectors give one bool for the whole, so the result can stand
		// wherever a condition is wanted.
		return "("+vector_expression(t, depth-1)+(random.chance(50) ? " == " : " != ")+vector_expression(t, depth-1)+")";
	}
	default:
		return "("+int_expression(depth-1)+" "+comparisons[random.below(6)]+" "+int_expression(depth-1)+")";
	}
}

std::string Generator::vector_expression(Type t, unsigned depth)
{
	std::vector<Variable> vars = visible(false);
	std::string text;
	// At depth 0 only 0 and 1 are drawn, which keeps the cases that subtract from depth out of
	// reach: it is unsigned and would wrap. A choice of 0 that finds no variable goes on to the
	// default case and builds a constructor.
	unsigned choice = (depth==0 ? random.below(2) : random.below(7));
	if(choice==0)
		for(unsigned tries=0; tries<4 && !vars.empty(); ++tries)
		{
			const Variable& v = vars[random.below(vars.size())];
			if(path(v.name, v.type, t, 0, text))
				return text;
		}
	switch(choice)
	{
	case 2: return "("+vector_expression(t, depth-1)+std::string(random.chance(50) ? " + " : " - ")+vector_expression(t, depth-1)+")";
	case 3: return "("+vector_expression(t, depth-1)+" * "+int_expression(depth-1)+")";
	case 4: return "("+bool_expression(depth-1)+" ? "+vector_expression(t, depth-1)+" : "+vector_expression(t, depth-1)+")";
	default: return constructor(t, depth);
	}
}

std::string Generator::struct_expression(Type t, unsigned depth)
{
	std::vector<Variable> vars = visible(false);
	std::string text;
	// An existing value is tried first: for a P, path() accepts a P variable or the member p of a
	// Q. After four misses a conditional or a constructor still gives a result.
	if(depth==0 || random.chance(40))
		for(unsigned tries=0; tries<4 && !vars.empty(); ++tries)
		{
			const Variable& v = vars[random.below(vars.size())];
			if(path(v.name, v.type, t, 0, text))
				return text;
		}
	if(depth>0 && random.chance(20))
		return "("+bool_expression(depth-1)+" ? "+struct_expression(t, depth-1)+" : "+struct_expression(t, depth-1)+")";
	return constructor(t, depth);
}

std::string Generator::constructor(Type t, unsigned depth)
{
	// The floor at 0 matters because depth is unsigned; at depth 0 the arguments become leaves.
	unsigned d = (depth>0 ? depth-1 : 0);
	if(options.effectful_constructor_arguments && depth>0 && (t==P_STRUCT || vector_size(t)>1) && random.chance(30))
	{
		// An empty text means that no call could be placed, and the ordinary arguments below are
		// used.
		std::string text = call_constructor(t, d);
		if(!text.empty())
			return text;
	}
	switch(t)
	{
	case IVEC2: case IVEC3: case IVEC4:
	{
		std::string text = std::string(type_names[t])+"(";
		// A single scalar argument sets every component, so "ivec3(5)" equals "ivec3(5, 5, 5)".
		if(random.chance(15))
			return text+int_expression(d)+")";
		for(unsigned i=0; i<vector_size(t); ++i)
			text += (i ? ", " : "")+int_expression(d);
		return text+")";
	}
	case P_STRUCT:
		return "P("+int_expression(d)+", "+int_expression(d)+")";
	case FLOAT:
		return float_expression(depth);
	default:
		return int_expression(depth);
	}
}

/** Wrapping unsigned arithmetic, shifts by a uint or (mixed_shifts) an int. */
std::string Generator::uint_expression(unsigned depth)
{
	if(depth==0 || random.chance(20))
	{
		switch(random.below(4))
		{
		case 0:
			// Each uint in scope gets an even chance in turn. When none is taken, the read of ua
			// at the end of this branch supplies the value.
			for(const Variable& v: visible(false))
				if(v.type==UINT && random.chance(50))
					return v.name;
			break;
		// The second form covers the sixteen largest uint values, 4294967280 to 4294967295, so
		// that even a small addition can wrap around to 0.
		case 1: return std::to_string(random.chance(50) ? random.below(16) : 4294967280u+random.below(16))+"u";
		// The test of depth comes first because this branch is also taken at depth 0, where
		// depth-1 would wrap.
		case 2: if(depth>0) return "uint("+int_expression(depth-1)+")"; break;
		}
		return "ua["+std::to_string(random.below(4))+"]";
	}
	static const char* const operators[] = { "+", "-", "*", "&", "|", "^" };
	switch(random.below(5))
	{
	case 0:
		return "("+bool_expression(depth-1)+" ? "+uint_expression(depth-1)+" : "+uint_expression(depth-1)+")";
	case 1:
	{
		// Both forms mask the count to 0 to 15, below the 32 bits of the operand. They differ only
		// in the type of the count, which GLSL allows to be signed or unsigned.
		const char* shift = random.chance(50) ? " << " : " >> ";
		if(options.mixed_shifts && random.chance(50))
			return "("+uint_expression(depth-1)+shift+"("+int_expression(depth-1)+" & 15))";
		return "("+uint_expression(depth-1)+shift+"("+uint_expression(depth-1)+" & 15u))";
	}
	default:
		return "("+uint_expression(depth-1)+" "+operators[random.below(6)]+" "+uint_expression(depth-1)+")";
	}
}

/** Sums of eighths kept small, so that every road computes them exactly
whatever order it adds in. */
std::string Generator::float_expression(unsigned depth)
{
	if(depth==0 || random.chance(25))
	{
		std::vector<Variable> vars = visible(false);
		unsigned choice = random.below(5);
		if(choice==0)
			for(const Variable& v: vars)
				if(v.type==FLOAT && random.chance(50))
					return v.name;
		if(choice==1)
			return random.chance(50) ? "2.0" : "0.5";
		// The mask limits the converted int to 0 to 255, whole numbers that a float holds exactly.
		if(choice==2 && depth>0)
			return "float(("+int_expression(depth-1)+") & 255)";
		// Element 0 is left out because fill_random_module_buffer() puts 1e8 there. Floats of that
		// size are 8 apart, so adding 0.375 would be lost in rounding.
		return "fa["+std::to_string(1+random.below(3))+"]";
	}
	if(random.chance(15))
		return "("+bool_expression(depth-1)+" ? "+float_expression(depth-1)+" : "+float_expression(depth-1)+")";
	// Products are absent because they would need finer fractions than eighths: 0.375 * 0.375 is
	// 9/64.
	return "("+float_expression(depth-1)+(random.chance(70) ? " + " : " - ")+float_expression(depth-1)+")";
}

/** A call of an earlier helper; out and inout arguments have distinct roots.
Glslang reads an argument that is a variable, and copies in an inout one,
after the later arguments ran, so no later argument writes such a root; an
out or inout argument's subscripts are constant when anything of the call
writes, as drivers choose the element at different times. */
bool Generator::call(unsigned depth, std::string& text, const std::vector<Function>* from, const std::string& writing)
{
	// A helper enters these lists only once its body is closed, so it cannot call itself, which
	// GLSL forbids. The pointers stay valid while the arguments are built, since that adds no
	// function.
	std::vector<const Function*> affordable;
	for(const Function& f: from ? *from : functions)
		// GLSL refuses a call of a function that a variable in scope hides.
		if(f.cost<=calls_left && (writing.empty() || f.writes.count(writing)) && !hidden(f.name))
			affordable.push_back(&f);
	if(affordable.empty())
		return false;
	const Function& f = *affordable[random.below(affordable.size())];
	// The cost covers the helper and the calls inside it. It is taken off before the arguments are
	// built, so calls nested in them have to manage with what remains.
	calls_left -= f.cost;
	std::set<std::string> roots;
	// Starts as what the helper itself writes and then gathers what each argument writes. While
	// argument i is built, it holds the writes of the body and of all arguments after i.
	std::set<std::string> later = f.writes;
	std::set<std::string> outer;
	std::swap(outer, writes);
	std::vector<std::string> args(f.params.size());
	// Going from the last argument to the first makes later complete for each position. The form
	// i-->0 visits size-1 down to 0 and does nothing for a helper without parameters.
	for(unsigned i=f.params.size(); i-->0; )
	{
		const Parameter& p = f.params[i];
		// Cleared for each argument, so that what is added to later below comes from this argument
		// alone.
		writes.clear();
		if(p.kind==OUT || p.kind==INOUT)
		{
			std::set<std::string> excluded = roots;
			excluded.insert(later.begin(), later.end());
			bool outer_flag = no_call_subscripts;
			no_call_subscripts = true;
			// Depth 0 makes the subscripts constant as soon as anything in the call writes. The
			// flag set above also keeps calls out of them, and its old value is restored because
			// calls can nest.
			bool placed = lvalue(p.type, later.empty() ? depth : 0, excluded, args[i]);
			no_call_subscripts = outer_flag;
			if(!placed)
			{
				// The caller gets its set of writes back as it was, and text has not been assigned
				// yet.
				writes = outer;
				return false;
			}
			// The lvalue() call put its new root into excluded. Copying what is not in later adds
			// that root to roots, which the remaining out and inout arguments must avoid.
			for(const std::string& r: excluded)
				if(!later.count(r))
					roots.insert(r);
		}
		else
		{
			args[i] = expression(p.type, depth);
			// An argument that is only a variable would be read after the later writes on one
			// compiler and before them on another. Literals take its place, while an argument that
			// computes something is kept.
			if(reads_root_alone(args[i], later))
				args[i] = constructor_of_literals(p.type);
		}
		later.insert(writes.begin(), writes.end());
	}
	text = f.name+"(";
	for(unsigned i=0; i<args.size(); ++i)
		text += (i ? ", " : "")+args[i];
	text += ")";
	// Callers see their earlier writes together with those of the helper and of every argument.
	writes = outer;
	writes.insert(later.begin(), later.end());
	return true;
}

/** Whether the text is a variable or a part of one whose root is in the set. */
bool Generator::reads_root_alone(const std::string& text, const std::set<std::string>& roots)
{
	std::string::size_type end = 0;
	// Measures the leading identifier. A text that starts with a parenthesis gives end = 0 and
	// counts as computed, not as a plain read.
	while(end<text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end]=='_'))
		++end;
	if(!end || !roots.count(text.substr(0, end)))
		return false;
	// A part: members, swizzles and subscripts only.
	int nesting = 0;
	// With g1 in roots, "g1.a[ia[2] & 3]" passes, because what stands inside brackets is ignored,
	// while "g1 + 2" fails at the space.
	for(std::string::size_type i=end; i<text.size(); ++i)
	{
		char c = text[i];
		if(c=='[')
			++nesting;
		else if(c==']')
			--nesting;
		else if(!nesting && !(c=='.' || c=='_' || std::isalnum(static_cast<unsigned char>(c))))
			return false;
	}
	return true;
}

std::string Generator::constructor_of_literals(Type t)
{
	// Covers the types function() gives its parameters: INT, IVEC2 and P_STRUCT, with INT served
	// by the default case.
	switch(t)
	{
	case IVEC2: return "ivec2("+literal()+", "+literal()+")";
	case P_STRUCT: return "P("+literal()+", "+literal()+")";
	default: return literal();
	}
}

/** A compound assignment's target is not written by its right side, which
glslang reads after the right side ran. */
std::string Generator::assignment(unsigned depth, bool int_only)
{
	std::set<std::string> roots;
	std::string target;
	// Callers inside expressions pass int_only, since they use the value as an int and add the
	// parentheses themselves.
	if(!int_only && random.chance(20))
	{
		static const Type whole[] = { IVEC2, IVEC3, P_STRUCT, ARRAY, Q_STRUCT };
		// The types that can only be copied or built by a call stand last, so that below(3) leaves
		// them out when whole_copies is off.
		Type t = whole[random.below(options.whole_copies ? 5 : 3)];
		std::string source;
		bool built = false;
		if(t==Q_STRUCT && options.effectful_constructor_arguments && depth>0 && random.chance(50))
		{
			source = call_constructor(Q_STRUCT, depth-1);
			built = !source.empty();
		}
		if((t==ARRAY || t==Q_STRUCT) && !built)
		{
			// Copied from another variable, which later statements change apart.
			for(const Variable& v: visible(false))
				if(v.type==t && random.chance(50))
					source = v.name;
			// Without a source an ivec2 is assigned instead, as expression() cannot build an ARRAY
			// or a Q. A source that was found goes into roots, so that no variable is copied onto
			// itself.
			if(source.empty())
				t = IVEC2;
			else
				roots.insert(source);
		}
		if(lvalue(t, depth, roots, target))
			return target+" = "+(source.empty() ? expression(t, depth) : source);
		// The name of the source was excluded only for the whole copy and must not limit the int
		// assignment that follows.
		roots.clear();
	}
	// The table ends at index 7, and a draw of 8 means a shift, handled apart. "=" stands at 0 and
	// 4 to be drawn more often. With bitwise_assignments off, 5 to 7 are drawn again from 0 to 3.
	static const char* const operators[] = { "=", "+=", "-=", "*=", "=", "&=", "|=", "^=" };
	unsigned op = random.below(9);
	if(op>4 && op<8 && !options.bitwise_assignments)
		op = random.below(4);
	std::set<std::string> outer;
	std::swap(outer, writes);
	// Built before the target although printed after it, because a compound assignment may only
	// pick a target that this text does not write.
	std::string right = (op==8 ? "("+int_expression(depth)+" & 15)" : int_expression(depth));
	if(op!=0 && op!=4)
		roots = writes;
	writes.insert(outer.begin(), outer.end());
	// This happens when ia is excluded and no other variable fits. Storing the value in r[31]
	// keeps the effects of the right side in the program.
	if(!lvalue(INT, depth, roots, target))
		return "r[31] = "+right;
	if(op==8)
		return target+(random.chance(50) ? " <<= " : " >>= ")+right;
	return target+" "+operators[op]+" "+right;
}

void Generator::declaration(unsigned depth)
{
	Type t = random_type(true);
	std::string name = new_name("l");
	// A helper's local named like a global, which inlining must rename.
	if(!in_main && options.shadowing_locals && random.chance(25))
	{
		// Names already held by a local are passed over, since declaring one again in the same
		// scope would be an error. The first writable global that is left lends its name.
		std::set<std::string> taken;
		for(const std::vector<Variable>& s: scopes)
			for(const Variable& v: s)
				taken.insert(v.name);
		for(const Variable& g: globals)
			if(!taken.count(g.name) && g.writable)
			{
				name = g.name;
				break;
			}
	}
	if(names_scopes() && name_draws().chance(20))
	{
		NamedDraws draws(*this);
		std::string hiding = scoping_name(false);
		if(!hiding.empty())
			name = hiding;
	}
	// The name is declared in its own initialiser: a stand-in that nothing
	// reads hides the global of that name until the variable is written.
	scopes.back().push_back({ name, BOOL, false });
	if(t==ARRAY || t==Q_STRUCT)
	{
		line(declarator(t, name)+";");
		initialise(name, t, depth);
	}
	else
		line(declarator(t, name)+" = "+expression(t, depth)+";");
	scopes.back().back() = { name, t, true };
}

/** Our language has no array constructors, so arrays are written element by element. */
void Generator::initialise(const std::string& name, Type t, unsigned depth)
{
	// A Q is filled member by member: v, the four elements of a, then p. Every scalar gets a
	// value, so later whole copies and the checksums read nothing undefined.
	std::string array = name;
	if(t==Q_STRUCT)
	{
		line(name+".v = "+vector_expression(IVEC2, depth)+";");
		array = name+".a";
	}
	else if(t!=ARRAY)
	{
		line(name+" = "+expression(t, depth)+";");
		return;
	}
	for(unsigned i=0; i<4; ++i)
		line(array+"["+std::to_string(i)+"] = "+int_expression(depth)+";");
	if(t==Q_STRUCT)
		line(name+".p = "+struct_expression(P_STRUCT, depth)+";");
}

void Generator::block(unsigned count, unsigned depth)
{
	// The scope is popped with the closing brace, so text after it cannot name what was declared
	// inside. Callers that pass depth-1 have to know that depth is above 0, as it is unsigned.
	line("{");
	++indent;
	scopes.emplace_back();
	statements(count, depth);
	scopes.pop_back();
	--indent;
	line("}");
}

void Generator::statements(unsigned count, unsigned depth)
{
	for(unsigned i=0; i<count; ++i)
		statement(depth);
}

void Generator::statement(unsigned depth)
{
	if(kind==FRAGMENT)
		fragment_statement(depth);
	if(names_scopes() && !in_named && named.chance(8))
	{
		NamedDraws draws(*this);
		if(scoping_statement(depth))
			return;
	}
	// The options are tested before the draw, so with all of them off no number is taken from
	// random. When extra_statement() returns false, an ordinary statement is written instead.
	if((options.integer_matrices || options.struct_arrays || options.void_conditionals || options.call_for_initialisers
		|| options.skipped_assignments || options.constant_loop_conditions || options.for_increment_assignments)
		&& random.chance(20) && extra_statement(depth))
		return;
	unsigned expression_depth = 1+random.below(3);
	// Cases 8 and up contain blocks and use depth-1, so they are drawn only when depth is above 0.
	// This bounds the nesting of statements.
	unsigned choice = random.below(depth>0 ? 14 : 8);
	std::string text;
	switch(choice)
	{
	case 0: case 1:
		declaration(expression_depth);
		return;
	case 2: case 3: case 4:
		line(assignment(expression_depth, false)+";");
		return;
	case 5:
		if(call(expression_depth, text))
		{
			line(text+";");
			return;
		}
		break;
	case 6:
		for(const Variable& v: visible(true))
			if((v.type==FLOAT || v.type==UINT) && random.chance(50))
			{
				static const char* const operators[] = { " += ", " -= ", " *= ", " = ", " <<= ", " >>= " };
				std::set<std::string> outer;
				std::swap(outer, writes);
				// A FLOAT draws only += and -=, which keeps its value a sum of eighths. A UINT may
				// draw all six, and the two shifts get a right side masked to 0 to 15.
				unsigned op = random.below(v.type==FLOAT ? 2 : 6);
				std::string right = (op>3 ? "("+uint_expression(expression_depth)+" & 15u)"
					: v.type==FLOAT ? float_expression(expression_depth) : uint_expression(expression_depth));
				// Glslang reads a compound target after its right side.
				if(writes.count(v.name))
					op = 3;
				writes.insert(outer.begin(), outer.end());
				writes.insert(v.name);
				line(v.name+operators[op]+right+";");
				return;
			}
		break;
	case 7:
		if(loop_depth>0 && random.chance(50))
		{
			line("if("+bool_expression(expression_depth)+")");
			++indent;
			line(random.chance(50) ? "break;" : "continue;");
			--indent;
			return;
		}
		// Main is left out because a return there would jump over the checksums.
		if(!in_main && !no_returns && random.chance(30))
		{
			line("if("+bool_expression(expression_depth)+")");
			++indent;
			line(in_void ? std::string("return;") : "return "+int_expression(expression_depth)+";");
			--indent;
			return;
		}
		break;
	case 8: case 9: case 10:
		line("if("+bool_expression(expression_depth)+")");
		block(1+random.below(3), depth-1);
		if(random.chance(50))
		{
			line("else");
			block(1+random.below(3), depth-1);
		}
		return;
	case 11: case 12:
		if(loop_depth<max_loop_depth)
		{
			// The start is masked to 0 to 3 and the bound is 2 to 5, so the body runs at most five
			// times. The counter is put in scope as not writable and each form of step adds 1 or
			// 2, so the loop ends whatever the body does.
			std::string counter = new_name("i");
			std::string condition = counter+" < "+std::to_string(2+random.below(4));
			bool plain = !random.chance(60);
			if(!plain)
				condition += " && "+bool_expression(expression_depth);
			std::string step = counter+"++";
			std::string text;
			std::set<std::string> outer;
			// From here to the merge below, writes holds only what the step may change.
			std::swap(outer, writes);
			// Mesa runs a for increment that writes a vector component once too often.
			if(plain && options.effectful_for_increments && random.chance(50) && call(expression_depth, text))
			{
				// If the call writes a vector the step stays a plain counter++. The set keeps the
				// writes of the dropped text, which costs later choices some freedom but nothing
				// else.
				if(!writes_vector(writes))
					step = counter+" += 1 + ("+text+" & 1)";
			}
			else if(random.chance(50))
			{
				text = int_expression(expression_depth);
				if(writes.empty() || (options.effectful_for_increments && !writes_vector(writes)))
					step = counter+" += 1 + ("+text+" & 1)";
			}
			std::set<std::string> step_writes;
			if(step!=counter+"++")
				step_writes = writes;
			writes.insert(outer.begin(), outer.end());
			std::string head = "for(int "+counter+" = "+int_expression(expression_depth)+" & 3; "+condition+"; ";
			// The position of the step inside out, counting two characters for each level of
			// indent. The body is only appended behind it, so the position is still right when the
			// step may have to be replaced.
			std::size_t at = out.size()+indent*2+head.size();
			line(head+step+")");
			// Puts everything written so far aside and leaves writes empty, so that after the
			// block it shows what the body alone writes.
			std::swap(outer, writes);
			writes.clear();
			scopes.emplace_back();
			scopes.back().push_back({ counter, INT, false });
			++loop_depth;
			block(1+random.below(4), depth-1);
			--loop_depth;
			scopes.pop_back();
			/* Mesa's SPIR-V result may depend on a store of the body that the
			increment makes dead, where both assign one variable: such an
			increment only counts. */
			if(std::any_of(step_writes.begin(), step_writes.end(), [this](const std::string& w){ return writes.count(w); }))
				out.replace(at, step.size(), counter+"++");
			writes.insert(outer.begin(), outer.end());
			return;
		}
		break;
	case 13:
		if(loop_depth<max_loop_depth)
		{
			std::string counter = new_name("w");
			line("int "+counter+" = 0;");
			// The increment sits in the condition, so a continue in the body cannot skip it. With
			// a bound of 2 to 5 the body runs at most five times.
			std::string condition = counter+"++ < "+std::to_string(2+random.below(4));
			if(random.chance(70))
				condition += (random.chance(70) ? " && " : " && !")+bool_expression(expression_depth);
			line("while("+condition+")");
			// Declared before the loop, this counter belongs to the enclosing scope and stays
			// readable after the loop, unlike the counter of a for. It is not writable, so nothing
			// in the body can set it back.
			scopes.back().push_back({ counter, INT, false });
			++loop_depth;
			block(1+random.below(4), depth-1);
			--loop_depth;
			return;
		}
		break;
	}
	// The cases that break, such as a refused call or a loop at the depth limit, end here, so each
	// call writes something.
	line(assignment(expression_depth, false)+";");
}

/** A constructor with one call among arguments that read, with constant
subscripts, what the call writes; empty when no call fits. */
std::string Generator::call_constructor(Type t, unsigned depth)
{
	// The set is emptied to learn what this one call writes; only variables it changes are of
	// interest as the other arguments.
	std::set<std::string> outer;
	std::swap(outer, writes);
	std::string made;
	bool called = call(depth, made);
	std::set<std::string> written = writes;
	writes.insert(outer.begin(), outer.end());
	if(!called)
		return std::string();
	// Just the types that hold an int are kept, as read() asks for INT.
	std::vector<Variable> readers;
	for(const Variable& v: visible(false))
		if(written.count(v.name) && v.type!=FLOAT && v.type!=BOOL && v.type!=UINT)
			readers.push_back(v);
	auto read = [&](Type want)
	{
		std::string text;
		// When the helper writes no such variable, the loop is skipped and a constant element of
		// ia is read instead.
		for(unsigned tries=0; tries<4 && !readers.empty(); ++tries)
		{
			const Variable& v = readers[random.below(readers.size())];
			if(path(v.name, v.type, want, 0, text))
				return text;
		}
		return "ia["+std::to_string(random.below(8))+"]";
	};
	auto arguments = [&](unsigned n, unsigned at)
	{
		std::string text;
		for(unsigned i=0; i<n; ++i)
			text += (i ? ", " : "")+(i==at ? made : read(INT));
		return text;
	};
	if(t==Q_STRUCT)
	{
		// The array is read where it stands among the arguments.
		std::string array;
		// The first array found is taken, and a later one replaces it only if the call writes that
		// one. Without any array no Q can be built, and the caller gets an empty text.
		for(const Variable& v: visible(false))
			if((v.type==ARRAY || v.type==Q_STRUCT) && (array.empty() || written.count(v.name)))
				array = v.name+(v.type==Q_STRUCT ? ".a" : "");
		if(array.empty())
			return std::string();
		// One draw places the call among four positions. With at = 1 it becomes the second
		// argument of ivec2, while at-2 wraps to a huge unsigned value that matches no argument of
		// P. With at = 3 only the second argument of P matches.
		unsigned at = random.below(4);
		return "Q(ivec2("+arguments(2, at)+"), "+array+", P("+arguments(2, at-2)+"))";
	}
	unsigned n = (t==P_STRUCT ? 2 : vector_size(t));
	return std::string(type_names[t])+"("+arguments(n, random.below(n))+")";
}

bool Generator::extra_statement(unsigned depth)
{
	// Holds the numbers of the cases below. The loop forms are added only when depth is above 0,
	// because their bodies are built with depth-1.
	std::vector<unsigned> kinds;
	if(options.integer_matrices)
		kinds.push_back(0);
	if(options.struct_arrays)
		kinds.push_back(1);
	if(options.void_conditionals)
		kinds.push_back(2);
	if(options.call_for_initialisers && depth>0)
		kinds.push_back(3);
	if(options.skipped_assignments)
		kinds.push_back(4);
	if(options.constant_loop_conditions && depth>0)
		kinds.push_back(5);
	// Twice as likely: the value after the loop matters only on some paths.
	if(options.for_increment_assignments && depth>0)
		kinds.insert(kinds.end(), 2, 6);
	// The list can be empty when the only options set are loop forms and depth is 0; statement()
	// then goes on to an ordinary choice.
	if(kinds.empty())
		return false;
	unsigned expression_depth = 1+random.below(2);
	switch(kinds[random.below(kinds.size())])
	{
	case 0: matrix_statements(expression_depth); return true;
	case 1: struct_array_statements(expression_depth); return true;
	case 2: return void_conditional(expression_depth);
	case 3: return call_initialised_for(depth);
	case 4: return skipped_assignment(expression_depth);
	case 5: return constant_condition_for(depth);
	default: return increment_assigning_for(depth);
	}
}

/** A mat2 or mat3 of small integers, changed, then read into an int; every
value stays far below 2^24, so each road computes it exactly. */
void Generator::matrix_statements(unsigned depth)
{
	// The entries are -3 to 4, and a product of two 3 by 3 matrices grows them at most twelvefold
	// (3 terms times 4). Three changes thus give at most 4*12*12*12 = 6912, and the final product
	// with a vector 82944, far below 2^24 = 16777216.
	unsigned n = 2+random.below(2);
	std::string m = new_name("m");
	std::string mat = (n==2 ? "mat2" : "mat3"), vec = (n==2 ? "vec2" : "vec3");
	auto entry = [&]()
	{
		if(random.chance(40))
			return std::to_string(static_cast<int>(random.below(8))-3)+".0";
		// The mask gives 0 to 7 and the subtraction -3 to 4, the same range as the constant form
		// above.
		return "float(("+int_expression(depth)+" & 7) - 3)";
	};
	auto entries = [&](unsigned count)
	{
		std::string text;
		for(unsigned i=0; i<count; ++i)
			text += (i ? ", " : "")+entry();
		return text;
	};
	// Indices in range for 2 and 3 alike.
	auto at = [&]()
	{
		// The constant form is also the way out when a variable named min hides the function.
		// Otherwise & 3 gives 0 to 3 and min cuts it to n-1, so for a mat2 a 3 becomes 1.
		if(random.chance(50) || hidden("min"))
			return std::to_string(random.below(n));
		return "min(("+int_expression(depth-1)+") & 3, "+std::to_string(n-1)+")";
	};
	// A single entry fills the diagonal and leaves zeros elsewhere, while n*n entries set the
	// whole matrix.
	line(mat+" "+m+" = "+mat+"("+entries(random.chance(25) ? 1 : n*n)+");");
	for(unsigned i=0, changes=1+random.below(3); i<changes; ++i)
		switch(random.below(6))
		{
		case 0: line(m+"["+at()+"] = "+vec+"("+entries(n)+");"); break;
		case 1: line(m+"["+at()+"]["+at()+"] = "+entry()+";"); break;
		case 2: line(m+"["+at()+"]."+(random.chance(50) ? "x" : "y")+" += "+entry()+";"); break;
		case 3: line(m+" = "+m+" * "+mat+"("+entries(n*n)+");"); break;
		case 4: line(m+" *= "+mat+"("+entries(1)+");"); break;
		default: line(m+" = transpose("+m+") - "+mat+"("+entries(n*n)+");"); break;
		}
	// The matrix is not entered in scopes, so other statements neither read nor change it; its
	// effect leaves through this int, which is entered. The factors 3 and 5 keep errors in the
	// three reads from simply cancelling out.
	std::string name = new_name("l");
	line("int "+name+" = int("+m+"["+at()+"]["+at()+"]) + int(("+m+" * "+vec+"("+entries(n)+"))."
		+(random.chance(50) ? "x" : "y")+") * 3 + int(("+vec+"("+entries(n)+") * "+m+")["+at()+"]) * 5;");
	scopes.back().push_back({ name, INT, true });
}

/** An array of P or of Q, filled, copied whole, both then changed and read into an int. */
void Generator::struct_array_statements(unsigned depth)
{
	std::string a = new_name("s"), b = new_name("s");
	// The last Q that wins its draw is the source; without one, the arrays hold P instead.
	std::string source;
	for(const Variable& v: visible(false))
		if(v.type==Q_STRUCT && random.chance(60))
			source = v.name;
	std::string name = new_name("l");
	if(!source.empty())
	{
		line("Q "+a+"[2];");
		// The first element is set from a whole variable and the second from the first, so both
		// are fully defined before the array is copied.
		line(a+"[0] = "+source+";");
		line(a+"[1] = "+a+"[0];");
		line(a+"[1].a["+index(4, depth)+"] = "+int_expression(depth)+";");
		line(a+"[0].p = "+struct_expression(P_STRUCT, depth)+";");
		line("Q "+b+"[2] = "+a+";");
		// Changing the copy and then the original shows whether the two arrays are really apart
		// after the whole copy.
		line(b+"["+index(2, depth)+"].v.y += "+int_expression(depth)+";");
		line(a+"[1].a[0] -= "+int_expression(depth)+";");
		if(random.chance(50))
			line(b+"[0] = "+a+"[1];");
		// Each value has a factor of its own, so that mixed up elements show. Values 2 and 3 under
		// the factors 3 and 5 give 21, and 19 when swapped.
		line("int "+name+" = "+a+"[0].v.x + "+a+"[1].a[3] * 3 + "+a+"[0].p.y * 5 + "+a+"[1].a[0] * 7 + "
			+b+"[0].v.y * 11 + "+b+"[1].v.y * 13 + "+b+"[0].a[1] * 17 + "+b+"[1].p.x * 19;");
	}
	else
	{
		line("P "+a+"[2];");
		line(a+"[0] = "+struct_expression(P_STRUCT, depth)+";");
		line(a+"[1] = "+struct_expression(P_STRUCT, depth)+";");
		line("P "+b+"[2] = "+a+";");
		line(b+"["+index(2, depth)+"].x += "+int_expression(depth)+";");
		line(a+"[1] = "+b+"[0];");
		line(b+"[0].y = "+int_expression(depth)+";");
		line("int "+name+" = "+a+"[0].x + "+a+"[0].y * 3 + "+a+"[1].x * 5 + "+a+"[1].y * 7 + "
			+b+"[0].x * 11 + "+b+"[0].y * 13 + "+b+"[1].x * 17 + "+b+"[1].y * 19;");
	}
	scopes.back().push_back({ name, INT, true });
}

/** c ? f() : g(); with void helpers, or with assignments and calls in the arms. */
bool Generator::void_conditional(unsigned depth)
{
	std::string condition = bool_expression(depth);
	std::string arms[2];
	// Decided once for both arms, because the two operands after the question mark must have the
	// same type: both void, or both int.
	bool void_arms = !void_functions.empty() && random.chance(60);
	for(std::string& arm: arms)
	{
		if(void_arms)
		{
			// Nothing has been written to out yet, so after a refusal statement() can still choose
			// something else.
			if(!call(depth, arm, &void_functions))
				return false;
		}
		else if(!random.chance(30) || !call(depth, arm))
			arm = "("+assignment(depth, true)+")";
	}
	line(condition+" ? "+arms[0]+" : "+arms[1]+";");
	return true;
}

/** for(call; i < k; i++), often with a helper that has out or inout parameters. */
bool Generator::call_initialised_for(unsigned depth)
{
	if(loop_depth>=max_loop_depth)
		return false;
	// Copies every helper of either list that has an out or inout parameter. The inner break adds
	// a helper once however many such parameters it has.
	std::vector<Function> chosen;
	for(const std::vector<Function>* list: { &functions, &void_functions })
		for(const Function& f: *list)
			for(const Parameter& p: f.params)
				if(p.kind==OUT || p.kind==INOUT)
				{
					chosen.push_back(f);
					break;
				}
	if(chosen.empty() || random.chance(40))
		chosen = (void_functions.empty() || random.chance(50) ? functions : void_functions);
	unsigned expression_depth = 1+random.below(2);
	std::string made;
	// The call is built before the counter is declared, so its arguments cannot name the counter,
	// and a refusal leaves no stray declaration behind.
	if(!call(expression_depth, made, &chosen))
		return false;
	std::string counter = new_name("i");
	// The call takes the place of the initialiser, so the counter has to be declared in front. It
	// starts at 0 to 3 and the bound is 2 to 4, which allows at most four rounds.
	line("int "+counter+" = "+int_expression(expression_depth)+" & 3;");
	line("for("+made+"; "+counter+" < "+std::to_string(2+random.below(3))+"; "+counter+"++)");
	scopes.back().push_back({ counter, INT, false });
	++loop_depth;
	block(1+random.below(3), depth-1);
	--loop_depth;
	return true;
}

/** A place to give a value that is read back later: an int, an element of
an array, a member of a P or of a Q, with constant subscripts; or a whole
vector.  Locals first, whose values the optimiser follows. */
bool Generator::value_target(bool whole_vectors, std::string& text, Type& type)
{
	std::vector<Variable> vars = visible(true), locals;
	for(const Variable& v: vars)
		if(v.name[0]!='g')
			locals.push_back(v);
	if(!locals.empty() && random.chance(75))
		vars = locals;
	for(unsigned tries=0; tries<8 && !vars.empty(); ++tries)
	{
		const Variable& v = vars[random.below(vars.size())];
		// Set before the switch because each case but the whole vector yields an int. A type
		// without a usable part goes on to the next try.
		type = INT;
		switch(v.type)
		{
		case INT: case ARRAY: case P_STRUCT:
			return path(v.name, v.type, INT, 0, text);
		case Q_STRUCT:
			if(random.chance(50))
				return path(v.name+".a", ARRAY, INT, 0, text);
			return path(v.name+".p", P_STRUCT, INT, 0, text);
		case IVEC2: case IVEC3: case IVEC4:
			if(!whole_vectors)
				return path(v.name, v.type, INT, 0, text);
			type = v.type;
			text = v.name;
			return true;
		default:
			break;
		}
	}
	return false;
}

/** The value for a target: nothing in it writes the target, nor a vector
(a for increment that writes a vector component runs once too often on Mesa). */
std::string Generator::target_value(const std::string& root, Type type, unsigned depth)
{
	// Only what this value writes must be tested, not what surrounds it.
	std::set<std::string> outer;
	std::swap(outer, writes);
	std::string text = expression(type, depth);
	if(writes.count(root) || writes_vector(writes))
	{
		// The rejected text is thrown away, and so are its writes, because the replacement only
		// reads ia. For a vector type the single argument fills all components.
		writes.clear();
		text = (type==INT ? "ia["+std::to_string(random.below(8))+"] + "+literal()
			: std::string(type_names[type])+"(ia["+std::to_string(random.below(8))+"])");
	}
	writes.insert(outer.begin(), outer.end());
	return text;
}

/** Adds what a target holds into a place that reaches the checksums. */
void Generator::read_back(const std::string& text, Type type)
{
	std::string value = text;
	// A vector is reduced to one component, since the sum below is made of ints.
	if(type!=INT)
		path(text, type, INT, 0, value);
	std::set<std::string> roots;
	std::string target;
	// The value is added and not assigned, so that what the receiving variable held still counts.
	// The factor is 3 to 8.
	if(lvalue(INT, 0, roots, target))
		line(target+" += "+value+" * "+std::to_string(3+random.below(6))+";");
	else
		line("r[31] = "+value+";");
}

/** A variable given a fresh value, then assigned again in a branch or in an
operand of ?:, && or || that may be skipped, then read. */
bool Generator::skipped_assignment(unsigned depth)
{
	std::string target;
	Type type;
	// The new local is also used when value_target() finds nothing, so target is set on either
	// way.
	if(random.chance(50) || !value_target(false, target, type))
	{
		// A new local: the optimiser follows its values, which it does not for globals.
		target = new_name("l");
		line("int "+target+" = "+int_expression(depth)+";");
		scopes.back().push_back({ target, INT, true });
	}
	else if(random.chance(70))
		line(target+" = "+target_value(target.substr(0, target.find_first_of(".[")), INT, depth)+";");
	std::string root = target.substr(0, target.find_first_of(".["));
	// Without calls or assignments often, so that the statement reaches the optimiser unsplit.
	if(random.chance(50))
		depth = 0;
	// Built before the assignment it guards, so that the text of both is known before one of the
	// forms below puts them together.
	std::string condition = bool_expression(depth);
	// The target is an int in both branches above, so the parenthesised assignment has type int
	// and can stand opposite int_expression() in a conditional.
	std::string assigned = "("+target+" = "+target_value(root, INT, depth)+")";
	writes.insert(root);
	std::string other = (depth>0 && random.chance(50) ? "("+assignment(depth, true)+")" : int_expression(depth));
	static const char* const comparisons[] = { " > ", " < ", " != " };
	std::string compared = "("+assigned+comparisons[random.below(3)]+std::to_string(random.below(8))+")";
	switch(random.below(7))
	{
	case 0: line(condition+" ? "+other+" : "+assigned+";"); break;
	case 1: line(condition+" ? "+assigned+" : "+other+";"); break;
	case 2: line(condition+(random.chance(50) ? " && " : " || ")+compared+";"); break;
	case 3:
	{
		// The new local is entered in the scope after its line is written, so its own initialiser
		// cannot read it.
		std::string name = new_name("l");
		line("int "+name+" = ("+condition+(random.chance(50) ? " && " : " || ")+compared+") ? "
			+int_expression(depth)+" : "+int_expression(depth)+";");
		scopes.back().push_back({ name, INT, true });
		break;
	}
	case 4:
	{
		std::string name = new_name("l");
		line("int "+name+" = "+condition+" ? "+assigned+" : "+other+";");
		scopes.back().push_back({ name, INT, true });
		break;
	}
	default:
		// In a branch, read there as well.
		line("if("+condition+")");
		line("{");
		++indent;
		// Removes the outer parentheses, turning "(l3 = 5)" into the statement "l3 = 5;".
		line(assigned.substr(1, assigned.size()-2)+";");
		if(random.chance(60))
			read_back(target, INT);
		--indent;
		line("}");
		if(random.chance(40))
		{
			line("else");
			block(1, 0);
		}
		break;
	}
	// The read after the join is what shows whether the skipped and the taken path both left the
	// right value.
	read_back(target, INT);
	return true;
}

/** A loop body whose first statement is given. */
void Generator::loop_body(const std::string& first, unsigned count, unsigned depth)
{
	// Unlike block(), this raises loop_depth itself, so statements inside may use break and
	// continue and count towards the limit on nested loops.
	line("{");
	++indent;
	scopes.emplace_back();
	// Written before anything random, so that no continue in the body can jump over it.
	if(!first.empty())
		line(first);
	++loop_depth;
	statements(count, depth);
	--loop_depth;
	scopes.pop_back();
	--indent;
	line("}");
}

/** for(init; false; ...) after an initialiser that writes, or for(...; true; ...)
left by a break. */
bool Generator::constant_condition_for(unsigned depth)
{
	if(loop_depth>=max_loop_depth)
		return false;
	unsigned expression_depth = 1+random.below(2);
	bool truth = random.chance(25);
	std::string condition;
	switch(random.below(4))
	{
	case 0: condition = (truth ? "true" : "false"); break;
	case 1: condition = (truth ? "2 > 1" : "1 > 2"); break;
	case 2: condition = (truth ? "!false" : "!true"); break;
	default:
		// The name is not entered in scopes, so no generated statement reads or assigns it.
		condition = new_name("c");
		line("const bool "+condition+" = "+(truth ? "0 < 1" : "false")+";");
		break;
	}
	std::string counter = new_name("i");
	if(truth)
	{
		// Only the break ends this loop. The counter starts at 0 to 3, grows by one and is not
		// writable, and the test comes first in the body. With a limit of 4 and a start of 0 the
		// rounds 0 to 4 run, and the break comes at 5.
		line("for(int "+counter+" = "+int_expression(expression_depth)+" & 3; "+condition+"; "+counter+"++)");
		scopes.emplace_back();
		scopes.back().push_back({ counter, INT, false });
		loop_body("if("+counter+" > "+std::to_string(1+random.below(4))+") break;", 1+random.below(3), depth-1);
		scopes.pop_back();
		return true;
	}
	std::string target, init, step;
	Type type;
	std::string text;
	// A case that finds no helper or target falls through to the next one, and the last always
	// succeeds. The body of this loop does not run, so what counts is that the initialiser does.
	switch(random.below(4))
	{
	case 0:
		if(call(expression_depth, text))
		{
			init = "int "+counter+" = "+text;
			step = counter+"++";
			break;
		}
		// fall through
	case 1:
		// The step stays empty here, as the call declares no counter.
		if(call(expression_depth, text, random.chance(50) ? &void_functions : nullptr))
		{
			init = text;
			break;
		}
		// fall through
	case 2:
		if(value_target(false, target, type))
		{
			std::string root = target.substr(0, target.find_first_of(".["));
			init = target+" = "+target_value(root, INT, expression_depth);
			step = (random.chance(50) ? target+"++" : std::string());
			writes.insert(root);
			break;
		}
		// fall through
	default:
		init = "int "+counter+" = "+int_expression(expression_depth);
		step = counter+"++";
		break;
	}
	line("for("+init+"; "+condition+"; "+step+")");
	scopes.emplace_back();
	// Only an initialiser that declares the counter makes its name usable in the body.
	if(init.compare(0, 4, "int ")==0)
		scopes.back().push_back({ counter, INT, false });
	loop_body(std::string(), 1+random.below(2), depth-1);
	scopes.pop_back();
	// Shows whether the write in the initialiser survived when a compiler removed the loop.
	if(!target.empty())
		read_back(target, INT);
	return true;
}

/** for(...; i < k; x = e) with i stepped in the body, or i += 1 + ((x = e) & 1);
e may read i.  What x holds after the loop is read. */
bool Generator::increment_assigning_for(unsigned depth)
{
	if(loop_depth>=max_loop_depth)
		return false;
	unsigned expression_depth = 1+random.below(2);
	std::string target;
	Type type;
	// A fresh local gets a value at once, because the loop may run no round and the target is read
	// after it either way.
	if(random.chance(50) || !value_target(true, target, type))
	{
		static const Type types[] = { INT, INT, IVEC2, IVEC3 };
		type = types[random.below(4)];
		target = new_name("l");
		line(declarator(type, target)+" = "+expression(type, expression_depth)+";");
		scopes.back().push_back({ target, type, true });
	}
	std::string root = target.substr(0, target.find_first_of(".["));
	std::string counter = new_name("i");
	// Made before the counter enters the scope, since an initialiser must not read the variable it
	// declares. The condition and the value are made after that and may read it.
	std::string init = int_expression(expression_depth)+" & 3";
	scopes.emplace_back();
	scopes.back().push_back({ counter, INT, false });
	std::string value;
	if(type==INT && random.chance(30))
		value = counter+(random.chance(50) ? std::string() : " * 3 + ia["+std::to_string(random.below(8))+"]");
	else
		value = target_value(root, type, expression_depth);
	std::string condition = counter+" < "+std::to_string(2+random.below(4));
	if(random.chance(40))
		condition += " && "+bool_expression(expression_depth);
	// In this form the assignment sits inside the step of the counter, which adds 1 or 2 by the
	// lowest bit of the value. The mask needs an int, so vectors are left out.
	bool in_step = (type==INT && random.chance(50));
	std::string step = (in_step ? counter+" += 1 + (("+target+" = "+value+") & 1)" : target+" = "+value);
	writes.insert(root);
	std::string head = "for(int "+counter+" = "+init+"; "+condition+"; ";
	// Remembered so that the step can be replaced after the body is known. The replacement still
	// lets the loop advance: counter++ where the step counted, and nothing where the body counts.
	std::size_t at = out.size()+indent*2+head.size();
	line(head+step+")");
	// The variable outer starts empty, so the swap leaves writes empty for the body and keeps the
	// root of the target, inserted above, out of the test that follows.
	std::set<std::string> outer;
	std::swap(outer, writes);
	// Outside the step form the counter is increased by the first statement of the body, where a
	// continue cannot skip it.
	loop_body(in_step ? std::string() : counter+"++;", 1+random.below(3), depth-1);
	// Kept out of the Mesa fault of an increment and a body assigning one variable.
	if(writes.count(root))
		out.replace(at, step.size(), in_step ? counter+"++" : std::string());
	writes.insert(outer.begin(), outer.end());
	scopes.pop_back();
	read_back(target, type);
	return true;
}

void Generator::function(bool is_void)
{
	Function f;
	f.name = new_name(is_void ? "v" : "f");
	f.is_void = is_void;
	in_void = is_void;
	unsigned n_params = random.below(4);
	std::string signature = (is_void ? "void " : "int ")+f.name+"(";
	std::vector<Variable> params;
	for(unsigned i=0; i<n_params; ++i)
	{
		static const Type types[] = { INT, INT, INT, IVEC2, P_STRUCT };
		Parameter p;
		p.type = types[random.below(5)];
		// Drawn from all four kinds; the table of qualifiers below is indexed by the result, so
		// its order must follow the enum.
		p.kind = static_cast<ParameterKind>(random.below(4));
		if(p.kind==IN && !options.explicit_in)
			p.kind = VALUE;
		static const char* const qualifiers[] = { "", "in ", "out ", "inout " };
		std::string name = new_name("p");
		// Not an out parameter, which the body names only after assigning it.
		if(names_scopes() && p.kind!=OUT && name_draws().chance(15))
		{
			NamedDraws draws(*this);
			std::string hiding = scoping_name(true);
			if(!hiding.empty() && std::none_of(params.begin(), params.end(), [&](const Variable& v){ return v.name==hiding; }))
				name = hiding;
		}
		// The signature lists params in the same order as f.params. Later code pairs the two by
		// index, the first giving names and the second kinds.
		signature += std::string(i ? ", " : "")+qualifiers[p.kind]+declarator(p.type, name);
		params.push_back({ name, p.type, true });
		f.params.push_back(p);
	}
	// Passed to both open_helper() and close_helper(), which need the same figure to work out the
	// cost.
	const unsigned helper_calls = 4;
	open_helper(signature+")", helper_calls);
	// The parameters share one scope with the body. Out parameters are held back at first, as
	// their content is undefined until assigned.
	scopes.emplace_back();
	for(unsigned i=0; i<n_params; ++i)
		if(f.params[i].kind!=OUT)
			scopes.back().push_back(params[i]);
	// Out parameters are written before anything may read them.
	for(unsigned i=0; i<n_params; ++i)
		if(f.params[i].kind==OUT)
			line(params[i].name+" = "+expression(params[i].type, 1)+";");
	// They are entered only after all have been written, so the expression for one out parameter
	// cannot read another.
	for(unsigned i=0; i<n_params; ++i)
		if(f.params[i].kind==OUT)
			scopes.back().push_back(params[i]);
	handed_back.clear();
	for(unsigned i=0; i<n_params; ++i)
		if(f.params[i].kind==OUT || f.params[i].kind==INOUT)
			handed_back.insert(params[i].name);
	statements(1+random.below(4), 2);
	// Mostly where a parameter is handed back, which shows what the loop loses.
	if(options.returns_in_loops && extra.chance(handed_back.empty() ? 20 : 60))
	{
		// With the two streams exchanged, every draw inside returning_loop() comes from extra, and
		// random resumes where it stood.
		std::swap(random, extra);
		returning_loop();
		std::swap(random, extra);
	}
	// An int helper has to return a value on the path that reaches its end. This comes before
	// close_helper(), so that calls in the expression are counted in its cost.
	if(!is_void)
		line("return "+int_expression(2)+";");
	close_helper(f, helper_calls);
	in_void = false;
	(is_void ? void_functions : functions).push_back(f);
}

/** A helper's signature and the start of its body, whose calls may cost
helper_calls. */
void Generator::open_helper(const std::string& signature, unsigned helper_calls)
{
	line(signature);
	line("{");
	++indent;
	// The budget starts afresh for each helper, as do the writes, so that close_helper() measures
	// this body alone.
	calls_left = helper_calls;
	max_loop_depth = 1;
	writes.clear();
}

/** The end of a helper's body, whose scope is the last: what a call writes
and costs. */
void Generator::close_helper(Function& f, unsigned helper_calls)
{
	// Only globals and ia matter to a caller; locals and parameters end with the body. What an out
	// argument changes is recorded by lvalue() when the call is built.
	for(const std::string& w: writes)
		if(w[0]=='g' || w=="ia")
			f.writes.insert(w);
	// One for the helper itself and one for each unit its body used. If 1 of 4 is left, the cost
	// is 1+4-1 = 4. A helper that calls nothing costs 1.
	f.cost = 1+helper_calls-calls_left;
	scopes.pop_back();
	--indent;
	line("}");
}

/** Every scalar the program can still see goes into r. */
void Generator::checksums()
{
	// The full list is made first because the position of a leaf decides its slot and whether it
	// is stored or folded in.
	std::vector<std::string> leaves;
	for(const Variable& v: visible(false))
	{
		switch(v.type)
		{
		case INT: leaves.push_back(v.name); break;
		case FLOAT:
			// Float values are sums of eighths, so the product is a whole number and the
			// conversion drops nothing: -2.25 becomes -18.
			leaves.push_back("int("+v.name+" * 8.0)");
			break;
		case UINT:
			leaves.push_back("int("+v.name+")");
			break;
		case IVEC2: case IVEC3: case IVEC4:
			for(unsigned i=0; i<vector_size(v.type); ++i)
				leaves.push_back(v.name+"["+std::to_string(i)+"]");
			break;
		case ARRAY:
			for(unsigned i=0; i<4; ++i)
				leaves.push_back(v.name+"["+std::to_string(i)+"]");
			break;
		case P_STRUCT:
			leaves.push_back(v.name+".x");
			leaves.push_back(v.name+".y");
			break;
		case Q_STRUCT:
			leaves.push_back(v.name+".v.x");
			leaves.push_back(v.name+".v.y");
			for(unsigned i=0; i<4; ++i)
				leaves.push_back(v.name+".a["+std::to_string(i)+"]");
			leaves.push_back(v.name+".p.x");
			leaves.push_back(v.name+".p.y");
			break;
		default:
			break;
		}
	}
	// These two globals are not in the list of globals, so visible() does not report them and they
	// are added by hand.
	if(split_globals)
		leaves.insert(leaves.end(), { "ga[0]", "ga[1]", "gq.x", "gq.y" });
	for(unsigned i=0; i<leaves.size(); ++i)
	{
		// The first 32 leaves are stored, which also sets the slot, and later ones are folded into
		// it. Leaf 40 goes to slot 8 as r[8]*31 + leaf, so the order of the values counts.
		std::string slot = "r["+std::to_string(i%32)+"]";
		if(i<32)
			line(slot+" = "+leaves[i]+";");
		else
			line(slot+" = "+slot+"*31 + "+leaves[i]+";");
	}
}

/** A loop that returns under a condition met on a later round, never the
first, and assigns one of the values the helper hands back (out and inout
parameters, globals) only after that return; the helper assigns it again
after the loop.  So the assignment in the loop is read only through the
return of the next round.  The conditions read the buffer, so nothing
folds the loop away.  Other values handed back may be assigned anywhere.
No calls: they would change what the rest of the module may afford. */
void Generator::returning_loop()
{
	unsigned saved_calls = calls_left;
	// Every helper costs at least 1, so with a budget of 0 call() refuses each one, also from deep
	// inside an expression.
	calls_left = 0;
	std::vector<std::string> targets;
	std::vector<std::string> params;
	std::vector<std::string> whole_params;
	for(const Variable& v: visible(true))
		if((handed_back.count(v.name) || v.name[0]=='g') && v.type!=FLOAT && v.type!=BOOL && v.type!=UINT)
		{
			std::string text;
			// One part is chosen for each variable, with constant subscripts, so a target is named
			// by the same text each time it is assigned.
			if(!path(v.name, v.type, INT, 0, text))
				continue;
			targets.push_back(text);
			if(handed_back.count(v.name))
				(v.type==INT ? whole_params : params).push_back(text);
		}
	if(targets.empty())
	{
		calls_left = saved_calls;
		return;
	}
	/* A parameter shows the lost assignment more often than a global, whose
	writes the optimiser keeps in more places; a whole one most plainly. */
	const std::vector<std::string>& picks = (!whole_params.empty() && random.chance(75) ? whole_params
		: !whole_params.empty() || !params.empty() ? (params.empty() ? whole_params : params) : targets);
	// Only one value is chosen as the one handed back; its root is recorded in writes now, as the
	// lines below assign it without lvalue().
	std::string handed = picks[random.below(picks.size())];
	std::string handed_root = handed.substr(0, handed.find_first_of(".["));
	writes.insert(handed_root);
	auto slot = [&](){ return "ia["+std::to_string(random.below(8))+"]"; };
	// Nothing in the loop reads the value handed back, which would read the assignment.
	auto reads_handed = [&](const std::string& text)
	{
		// Compares whole identifiers. With the root "p1", the text "p12 + 1" is no hit, because
		// the character after the match still belongs to a name.
		for(std::string::size_type at=text.find(handed_root); at!=std::string::npos; at=text.find(handed_root, at+1))
		{
			std::string::size_type end = at+handed_root.size();
			auto part_of_name = [&](std::string::size_type k){ return std::isalnum(static_cast<unsigned char>(text[k])) || text[k]=='_'; };
			if((!at || !part_of_name(at-1)) && (end>=text.size() || !part_of_name(end)))
				return true;
		}
		return false;
	};
	auto without_handed = [&](const std::function<std::string()>& make, const std::string& fallback)
	{
		// After four texts that mention the value the fallback is used, so the fallback must not
		// name it: callers give the loop counter or "true".
		for(unsigned i=0; i<4; ++i)
		{
			std::string text = make();
			if(!reads_handed(text))
				return text;
		}
		return fallback;
	};
	// Other parts of the same variable are left out as well, since the test goes by the root.
	std::vector<std::string> others;
	for(const std::string& t: targets)
		if(!reads_handed(t))
			others.push_back(t);
	auto assign_handed = [&](const std::string& counter)
	{
		// The counter takes part in the value, so each round assigns something that depends on the
		// round.
		line(handed+" = "+counter+" * "+std::to_string(2+random.below(5))+" + "+(random.chance(50) ? slot() : literal())+";");
	};
	auto assign_other = [&](const std::string& counter)
	{
		if(others.empty() || random.chance(30))
			return;
		std::string t = others[random.below(others.size())];
		std::string value = without_handed([&](){ return (random.chance(40) ? int_expression(1)
			: counter+" * "+std::to_string(2+random.below(5))+" + "+int_leaf()); }, counter);
		line(t+" = "+value+";");
		writes.insert(t.substr(0, t.find_first_of(".[")));
	};
	// The round the return is taken on is the first or second after the first.
	auto later_round = [&](const std::string& counter)
	{
		switch(random.below(3))
		{
		// The buffer read & 1 is 0 or 1, so this form holds in round 1 or 2 and the next one from
		// round 1 or 2 on. None can hold in round 0, where nothing has been assigned yet by an
		// earlier round.
		case 0: return counter+" == ("+slot()+" & 1) + 1";
		case 1: return counter+" > ("+slot()+" & 1)";
		default: return counter+" > 0 && "+without_handed([&](){ return bool_expression(1); }, "true");
		}
	};
	auto leave = [&](const std::string& condition, const std::string& counter)
	{
		line("if("+condition+")");
		bool first = random.chance(50);
		if(first)
		{
			// Under a condition that assigns another value first.
			line("{");
			++indent;
			assign_other(counter);
		}
		else
			++indent;
		// The value returned must not read the target either, or it would show the assignment by
		// another way than the hand-back.
		line(in_void ? std::string("return;") : "return "+without_handed([&](){ return int_expression(1); }, counter)+";");
		--indent;
		if(first)
			line("}");
	};
	auto loop_head = [&](bool as_while, unsigned bound)
	{
		// The counter is not entered in scopes, so random expressions cannot name it; it appears
		// only where it is passed on explicitly.
		std::string counter = new_extra_name(as_while ? "w" : "i");
		if(as_while)
		{
			line("int "+counter+" = 0;");
			line("while("+counter+" < "+std::to_string(bound)+")");
		}
		else
			line("for(int "+counter+" = 0; "+counter+" < "+std::to_string(bound)+"; "+counter+"++)");
		line("{");
		++indent;
		return counter;
	};
	auto loop_end = [&](bool as_while, const std::string& counter)
	{
		// The body has no continue, so every round that does not return reaches this increment.
		if(as_while)
			line(counter+"++;");
		--indent;
		line("}");
	};
	unsigned kind = random.below(3);
	bool outer_while = (kind==1);
	// Rounds enough that the return's round comes.
	std::string outer = loop_head(outer_while, 3+random.below(2));
	// With a bound of 3 or 4 the rounds 0 to 2 exist, so a condition that waits for round 2 can
	// still be met.
	assign_other(outer);
	if(kind==2)
	{
		// The return leaves the inner loop on a later round of the outer one.
		bool inner_while = random.chance(50);
		std::string inner = loop_head(inner_while, 2+random.below(2));
		assign_other(inner);
		// The inner loop has at least two rounds, so both 0 and 1 occur as its counter. The first
		// part of the condition keeps the return out of round 0 of the outer loop.
		leave(later_round(outer)+" && "+inner+" == "+std::to_string(random.below(2)), inner);
		assign_other(inner);
		if(random.chance(50))
			assign_handed(inner);
		loop_end(inner_while, inner);
		assign_handed(outer);
	}
	else
	{
		leave(later_round(outer), outer);
		assign_other(outer);
		assign_handed(outer);
	}
	loop_end(outer_while, outer);
	// Placed after the loop, this overwrites the value on the normal way out.
	line(handed+" = "+slot()+" * "+std::to_string(2+random.below(5))+" + "+literal()+";");
	calls_left = saved_calls;
}

/** Globals of the constants' shapes, and the statements that read them
into ia before the checksums. */
void Generator::constant_shapes()
{
	// Rare: each shape is refused or fails on some road for as long as it is.
	bool sizes = options.spec_constant_array_sizes && random.chance(8);
	bool vectors = options.spec_constant_vectors && random.chance(8);
	bool structs = options.constant_structs && random.chance(8);
	if(!sizes && !vectors && !structs)
		return;
	// KQ is at least 3, which keeps every size below at 1 or more: KQ * 2 - 4 gives 2 and KQ - 2
	// gives 1 for KQ = 3.
	int kq = 3+random.below(4);
	int kp = 1+random.below(5);
	line("layout(constant_id=0) const int KQ = "+std::to_string(kq)+";");
	line("layout(constant_id=1) const int KP = "+std::to_string(kp)+";");
	auto slot = [&](){ return "ia["+std::to_string(random.below(8))+"]"; };
	// Lines are only collected here, because this runs at global level; generate() writes them at
	// the end of main, ahead of the checksums.
	auto sum_into = [&](const std::string& value){ constant_reads.push_back(slot()+" += "+value+";"); };
	/* Each array is filled in a loop bounded by its size, then one element
	picked at run time and one fixed are read. */
	auto array = [&](const std::string& name, const std::string& size_text, int size, bool local)
	{
		// A local array is declared among the collected lines, so it stands in main in front of
		// the loop that fills it.
		if(local)
			constant_reads.push_back("int "+name+"["+size_text+"];");
		else
			line("int "+name+"["+size_text+"];");
		std::string counter = new_extra_name("i");
		constant_reads.push_back("for(int "+counter+" = 0; "+counter+" < "+size_text+"; "+counter+"++) "
			+name+"["+counter+"] = "+slot()+" * "+std::to_string(2+random.below(5))+" + "+counter+";");
		// The mask gives 0 to 7 and min cuts that to the last element. The size is the number
		// worked out here from the default values, so it has to agree with size_text.
		sum_into(name+"[min("+slot()+" & 7, "+std::to_string(size-1)+")] * 3 + "+name+"["+std::to_string(random.below(size))+"]");
	};
	if(sizes)
	{
		struct Size { const char* text; int (*value)(int); };
		// Each function repeats its GLSL text in C++, so the two must be changed together. With KQ
		// = 5, "(KQ << 1) - 3" is 7 on both sides. The null entry stands for the size that also
		// needs KP.
		static const Size sizes[] = {
			{ "KQ * 2 - 4", [](int q){ return q*2-4; } },
			{ "(KQ & 3) + 1", [](int q){ return (q&3)+1; } },
			{ "KQ - 2", [](int q){ return q-2; } },
			{ "KQ + KP", nullptr },
			{ "(KQ << 1) - 3", [](int q){ return (q<<1)-3; } } };
		for(unsigned i=0, n=1+random.below(3); i<n; ++i)
		{
			const Size& s = sizes[random.below(5)];
			int size = (s.value ? s.value(kq) : kq+kp);
			bool local = random.chance(50);
			array(new_extra_name(local ? "lk" : "gk"), s.text, size, local);
		}
	}
	if(vectors)
	{
		line("const ivec2 KV = ivec2(KP, "+std::to_string(random.below(8))+");");
		// The vectors build on each other, so a constant has to be carried through a constructor,
		// a swizzle and a member read.
		line("const ivec3 KT = ivec3(KV, "+std::to_string(random.below(8))+");");
		if(random.chance(50))
			line("const ivec4 KW = ivec4(KT.zy, KQ - 1, KV.x * 2);");
		else
			line("const ivec4 KW = ivec4(KQ, KT);");
		sum_into("KT.x * 3 + KT.z + KV.y * 5 + KW[1] * 7 + KW.w");
		// KT has three components, so its mask of 1 reaches only x and y, while the sum above
		// reads z. The mask of 3 fits the four of KW.
		sum_into("KT["+slot()+" & 1] + KW["+slot()+" & 3] * 11");
	}
	if(structs)
	{
		// The member b is written as a product, so KC.b is 2*b, and that is the size passed for
		// the first array. With b = 2 it has four elements.
		int a = 1+random.below(3), b = 1+random.below(2);
		line("struct KS { int a; int b; };");
		line("const KS KC = KS("+std::to_string(a)+", 2 * "+std::to_string(b)+");");
		line("const int KN = KC.a + KC.b;");
		array(new_extra_name("gc"), "KC.b", 2*b, false);
		array(new_extra_name("lc"), "KC.a + 1", a+1, true);
		sum_into("KN * 3 + KC.a");
	}
}

std::string Generator::generate()
{
	choose_kind();
	if(kind!=COMPUTE)
		choose_interfaces();
	// The members of the std430 buffer are packed four bytes apart: ia from word 0, fa from 8, ua
	// from 12 and r from 16. This is the layout fill_random_module_buffer() fills.
	if(kind==COMPUTE)
		out = "#pragma QOR stage(compute)\n"
			"layout(local_size_x=1) in;\n"
			"layout(std430, binding=0) buffer Data { int ia[8]; float fa[4]; uint ua[4]; int r[32]; };\n";
	else
		stage_header();
	out += structs;
	unsigned n_globals = 2+random.below(4);
	for(unsigned i=0; i<n_globals; ++i)
	{
		// The first global is not a FLOAT, since random_type() gets false for i = 0.
		Type t = random_type(i>0);
		std::string name = new_name("g");
		line(declarator(t, name)+";");
		globals.push_back({ name, t, true });
	}
	stage_variables();
	if(names_scopes() && named.chance(60))
	{
		split_globals = true;
		// These are not entered in globals, so visible() does not offer them; they are set further
		// down and read by checksums().
		line("int ga[2];");
		line("P gq;");
	}
	if(options.spec_constant_array_sizes || options.spec_constant_vectors || options.constant_structs)
	{
		std::swap(random, extra);
		constant_shapes();
		std::swap(random, extra);
	}
	// Each helper can call only those made before it, so the order of this loop is also the order
	// of the call graph.
	unsigned n_functions = 1+random.below(5);
	for(unsigned i=0; i<n_functions; ++i)
	{
		if(kind==FRAGMENT && helper_discards && staged.chance(40))
			discarding_helper();
		function();
	}
	if(options.void_conditionals || options.call_for_initialisers)
		for(unsigned i=0, n=1+random.below(2); i<n; ++i)
			function(true);
	// Later ones may call earlier ones.
	if(kind==GEOMETRY)
		for(unsigned i=0, n=1+staged.below(3); i<n; ++i)
			emitting_helper(i>0 ? 4 : 2);

	line("void main()");
	line("{");
	++indent;
	// Keeps early returns and locals named after globals out of main, and max_loop_depth now
	// allows two nested loops instead of one.
	in_main = true;
	max_loop_depth = 2;
	scopes.emplace_back();
	// Globals start from the buffer, so that nothing folds them away; no
	// call yet, as a helper may read a global not yet written.
	calls_left = 0;
	stage_prologue();
	std::vector<Variable> initialised;
	// The list is emptied and refilled one by one, so the expression that sets a global can read
	// only those set before it.
	std::swap(initialised, globals);
	for(const Variable& g: initialised)
	{
		// The stage's inputs are read only.
		if(g.writable)
			initialise(g.name, g.type, 1);
		globals.push_back(g);
	}
	if(split_globals)
	{
		NamedDraws draws(*this);
		line("ga[0] = "+int_expression(1)+";");
		line("ga[1] = "+int_expression(1)+";");
		line("gq = P("+int_expression(1)+", "+int_expression(1)+");");
	}
	// From here every global has a value, so helpers may be called.
	calls_left = 16;
	main_statements(4+random.below(6), 3);
	for(const std::string& l: constant_reads)
		line(l);
	// Runs while the scope of main is still open, so the locals declared at its top level are
	// folded in with the globals.
	checksums();
	stage_epilogue();
	scopes.pop_back();
	--indent;
	line("}");
	stage_end();
	return out;
}

} // namespace Generation

// Pairs each name with a pointer to its member. An option missing here would stay at its default
// in every_shape().
constexpr RandomModuleOption random_module_option_names[] = {
	{ "explicit_in", &RandomModuleOptions::explicit_in },
	{ "bitwise_assignments", &RandomModuleOptions::bitwise_assignments },
	{ "whole_copies", &RandomModuleOptions::whole_copies },
	{ "effectful_for_increments", &RandomModuleOptions::effectful_for_increments },
	{ "self_writing_subscripts", &RandomModuleOptions::self_writing_subscripts },
	{ "shadowing_locals", &RandomModuleOptions::shadowing_locals },
	{ "mixed_shifts", &RandomModuleOptions::mixed_shifts },
	{ "integer_matrices", &RandomModuleOptions::integer_matrices },
	{ "struct_arrays", &RandomModuleOptions::struct_arrays },
	{ "void_conditionals", &RandomModuleOptions::void_conditionals },
	{ "call_for_initialisers", &RandomModuleOptions::call_for_initialisers },
	{ "effectful_constructor_arguments", &RandomModuleOptions::effectful_constructor_arguments },
	{ "call_subscripts", &RandomModuleOptions::call_subscripts },
	{ "skipped_assignments", &RandomModuleOptions::skipped_assignments },
	{ "constant_loop_conditions", &RandomModuleOptions::constant_loop_conditions },
	{ "for_increment_assignments", &RandomModuleOptions::for_increment_assignments },
	{ "returns_in_loops", &RandomModuleOptions::returns_in_loops },
	{ "spec_constant_array_sizes", &RandomModuleOptions::spec_constant_array_sizes },
	{ "spec_constant_vectors", &RandomModuleOptions::spec_constant_vectors },
	{ "constant_structs", &RandomModuleOptions::constant_structs },
	{ "fragment_stage", &RandomModuleOptions::fragment_stage },
	{ "geometry_stage", &RandomModuleOptions::geometry_stage },
	{ "interface_vectors", &RandomModuleOptions::interface_vectors },
	{ "interface_matrices", &RandomModuleOptions::interface_matrices },
	{ "interface_blocks", &RandomModuleOptions::interface_blocks },
	{ "partly_read_interfaces", &RandomModuleOptions::partly_read_interfaces },
	{ "scoping_names", &RandomModuleOptions::scoping_names },
	{ "block_forms", &RandomModuleOptions::block_forms },
	{ "tessellation_stages", &RandomModuleOptions::tessellation_stages },
	{ "block_arrays", &RandomModuleOptions::block_arrays },
	{ "uniforms", &RandomModuleOptions::uniforms },
	{ "runtime_arrays", &RandomModuleOptions::runtime_arrays },
	{ "implicit_arrays", &RandomModuleOptions::implicit_arrays },
	{ "images", &RandomModuleOptions::images },
	{ "indexed_opaque_arrays", &RandomModuleOptions::indexed_opaque_arrays },
	{ "shadow_samplers", &RandomModuleOptions::shadow_samplers },
	{ "sampler3d", &RandomModuleOptions::sampler3d } };
// A name fewer than the count would leave a null member for every_shape to write through.
static_assert(random_module_option_names[random_module_option_count-1].first[0], "random_module_option_count");

RandomModuleOptions every_shape()
{
	RandomModuleOptions options;
	for(const RandomModuleOption& o: random_module_option_names)
		options.*o.second = true;
	return options;
}

RandomModuleOptions every_compute_shape()
{
	// Starts from everything and switches off the options tied to other stages and their
	// interfaces. A new option of that kind has to be switched off here as well.
	RandomModuleOptions options = every_shape();
	options.fragment_stage = false;
	options.geometry_stage = false;
	options.interface_vectors = false;
	options.interface_matrices = false;
	options.interface_blocks = false;
	options.partly_read_interfaces = false;
	options.block_forms = false;
	options.tessellation_stages = false;
	options.block_arrays = false;
	options.uniforms = false;
	return options;
}

std::string make_random_module(std::uint32_t seed, const RandomModuleOptions& options)
{
	// From a stream of its own, so that the other seeds write what they did.
	std::string module;
	// The option is tested first, so the extra streams are made only when it is set. The output of
	// one generator seeds the next, and one module in four is then a tessellation module.
	if(options.tessellation_stages && Generation::Random(Generation::Random(seed^0x61C88647ull).next()).chance(25))
		module = Generation::make_tessellation_module(seed, options);
	else
		module = Generation::Generator(seed, options).generate();
	// Both additions work on the finished text. Uniforms come first, so the resources are added to
	// a module that already has them.
	if(options.uniforms)
		module = Generation::add_random_uniforms(module, seed, options);
	return Generation::add_random_resources(module, seed, options);
}

std::string get_random_module_glslang_text(const std::string& module)
{
	const std::string mark = Generation::glslang_mark;
	std::string text;
	for(std::string::size_type at=0; at<module.size(); )
	{
		// The line keeps its newline. A last line without one ends at the size of the module, so
		// the loop still stops.
		std::string::size_type end = module.find('\n', at);
		end = (end==std::string::npos ? module.size() : end+1);
		// The search may hit a later line or nothing at all; both give a position at or past end,
		// since npos is the largest value.
		std::string::size_type own = module.find(mark, at);
		if(own<end)
			text += module.substr(own+mark.size(), end-own-mark.size());
		else
			text += module.substr(at, end-at);
		at = end;
	}
	return text;
}

void fill_random_module_buffer(std::uint32_t* words)
{
	// The caller's array must have room for random_module_buffer_words words. The negative values
	// here matter for masks and shifts in the generated code.
	const std::int32_t ints[8] = { 3, -7, 12, 0, 5, -1, 2, 100 };
	// Elements 1 to 3 are eighths: 3/8, -18/8 and 28/8. The large first element is the one
	// float_expression() passes over.
	const float floats[4] = { 1e8f, 0.375f, -2.25f, 3.5f };
	const std::uint32_t uints[4] = { 5, 0xFFFFFFF0u, 40000, 2 };
	// Copying bytes keeps the bit patterns of floats and negative ints, where an assignment to a
	// uint32_t would convert a float's value.
	std::memcpy(words, ints, sizeof(ints));
	std::memcpy(words+8, floats, sizeof(floats));
	std::memcpy(words+12, uints, sizeof(uints));
	// The words of r start at 16. A slot that the module does not write keeps this pattern, which
	// makes it easy to tell from a stored checksum.
	for(unsigned i=16; i<random_module_buffer_words; ++i)
		words[i] = 0xDEADBEEF;
}

} // namespace QorTest
