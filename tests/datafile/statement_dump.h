#ifndef QOR_TESTS_DATAFILE_STATEMENT_DUMP_H
#define QOR_TESTS_DATAFILE_STATEMENT_DUMP_H

#include <memory>
#include <string>
#include "core/format.h"
#include "core/io/buffered.h"
#include "core/io/memory.h"
#include "core/string_utils.h"
#include "datafile/parser.h"
#include "datafile/statement.h"

namespace QorTest {

/// One line per statement: keyword, typed arguments and the substatements in braces.
inline std::string dump(const Qor::DataFile::Statement& st)
{
	using namespace Qor::DataFile;
	if(!st.valid)
		return "<end>";
	std::string out = st.keyword;
	for(const Value& v: st.args)
	{
		out += ' ';
		out += v.sig;
		out += ':';
		switch(v.sig)
		{
		case 'i': out += Qor::format("%d", v.value.value<std::int64_t>()); break;
		case 'f': out += Qor::format("%g", v.value.value<double>()); break;
		case 's': out += '"'+Qor::c_escape(v.value.value<std::string>(), true)+'"'; break;
		case 'b': out += (v.value.value<bool>() ? "true" : "false"); break;
		case 'e': out += v.value.value<Symbol>().name; break;
		}
	}
	if(!st.sub.empty())
	{
		out += " {";
		for(const Statement& s: st.sub)
			out += ' '+dump(s)+';';
		out += " }";
	}
	return out;
}

/// The statements of a text up to its end, joined by " | ", then "error: " and the text of an exception.
/// Every statement of a text, or the error that stops them. A window other than 0 reads through a
/// buffer of that size, so that tokens cross the ends of what the stream holds in memory.
inline std::string parse_all(const std::string& text, bool raw = false, const std::string& source = "t", unsigned window = 0)
{
	Qor::IO::Memory mem(text.data(), text.size());
	std::unique_ptr<Qor::IO::Buffered> buffered;
	if(window)
		buffered = std::make_unique<Qor::IO::Buffered>(mem, window);
	Qor::DataFile::Parser parser(window ? static_cast<Qor::IO::Base&>(*buffered) : mem, source);
	std::string out;
	try
	{
		while(parser.is_good() && parser.has_data())
		{
			Qor::DataFile::Statement st = parser.parse(raw);
			if(!st.valid)
				break;
			if(!out.empty())
				out += " | ";
			out += dump(st);
		}
	}
	catch(const std::exception& e)
	{
		if(!out.empty())
			out += " | ";
		out += std::string("error: ")+e.what();
	}
	return out;
}

} // namespace QorTest

#endif
