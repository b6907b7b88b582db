/*
 * Runs one input through the data-file parser twice. Each pass has its own memory stream and
 * parser, so an exception that ends the first does not keep the second from running. The second
 * pass fills a Node, whose loader ties keywords to fields of several types, to methods with
 * arguments and to nested nodes. Exceptions derived from std::exception end a pass quietly; others
 * reach the caller.
 */
#ifndef QOR_FUZZ_DATAFILE_FUZZ_H
#define QOR_FUZZ_DATAFILE_FUZZ_H

#include <cstddef>
#include <string>
#include <vector>
#include "core/io/memory.h"
#include "datafile/object_loader.h"
#include "datafile/parser.h"

namespace QorFuzz {

enum class Mode: int
{
	ON,
	OFF
};

inline void operator>>(const Qor::ConversionBuffer& buf, Mode& mode)
{
	if(buf.get()=="ON")
		mode = Mode::ON;
	else if(buf.get()=="OFF")
		mode = Mode::OFF;
	else
		throw Qor::lexical_error("conversion of '"+buf.get()+"' to Mode");
}

struct Node
{
	int count = 0;
	float scale = 0;
	std::string name;
	Mode mode = Mode::OFF;
	std::vector<float> values;
	unsigned children = 0;

	class Loader: public Qor::DataFile::ObjectLoader<Node>
	{
	public:
		explicit Loader(Node& n): ObjectLoader<Node>(n)
		{
			// Shared by every loader of this class, so init_actions() registers member pointers,
			// not addresses inside one Node.
			static ActionMap shared;
			set_actions(shared);
		}

	private:
		void init_actions() override
		{
			add("count", &Node::count);
			add("scale", &Node::scale);
			add("name", &Node::name);
			add("mode", &Node::mode);
			add("values", &Loader::values);
			add("pair", &Loader::pair);
			add("node", &Loader::node);
		}

		void values(const std::vector<float>& v) { obj.values = v; }
		void pair(const std::string& s, int n) { obj.name = s; obj.count = n; }
		void node()
		{
			// The child is dropped after loading; an exception from load_sub() leaves the parent's
			// count as it was.
			Node child;
			Loader ldr(child);
			load_sub(ldr);
			++obj.children;
		}
	};
};


/// Feeds the bytes to the parser, once statement by statement and once through a loader.
inline void parse_and_load(const std::string& data)
{
	try
	{
		Qor::IO::Memory mem(data.data(), data.size());
		Qor::DataFile::Parser parser(mem, "fuzz");
		while(parser.is_good() && parser.has_data() && parser.parse(true).valid) ;
	}
	catch(const std::exception&) { }

	try
	{
		Qor::IO::Memory mem(data.data(), data.size());
		Qor::DataFile::Parser parser(mem, "fuzz");
		Node root;
		Node::Loader ldr(root);
		ldr.load(parser);
	}
	catch(const std::exception&) { }
}

} // namespace QorFuzz

#endif
