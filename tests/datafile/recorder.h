/*
 * Writes loaded statements back as text through the loader's own action mechanism. Both forms of
 * Record::execute build the same head, a keyword with typed arguments, and pass it to record(),
 * which loads the substatements into a second Recorder and appends the result to out.
 */
#ifndef QOR_TESTS_DATAFILE_RECORDER_H
#define QOR_TESTS_DATAFILE_RECORDER_H

#include <string>
#include <vector>
#include "core/format.h"
#include "core/string_utils.h"
#include "datafile/loader.h"

namespace QorTest {

/**
Loads any statement of the given keywords and writes it down as dump() does, in statement mode
and in direct mode alike, so that the two roads can be compared with each other and with dump().
*/
class Recorder: public Qor::DataFile::Loader
{
private:
	class Record: public Qor::DataFile::LoaderAction
	{
	public:
		void execute(Loader& ldr, const Qor::DataFile::Statement& st) const override
		{
			std::string head = st.keyword;
			for(const Qor::DataFile::Value& v: st.args)
				head += ' '+text(v);
			dynamic_cast<Recorder&>(ldr).record(head);
		}

		void execute(Loader& ldr, const Qor::DataFile::ArgumentStore& store) const override
		{
			std::string head = store.get_info().key.keyword;
			// The signature gives the number of arguments, while get_letter(i) tells the type
			// under which each is stored.
			for(unsigned i=0; i<store.get_info().key.signature.size(); ++i)
				head += ' '+text(store, i);
			dynamic_cast<Recorder&>(ldr).record(head);
		}

	private:
		static std::string text(const Qor::DataFile::Value& v)
		{
			using namespace Qor::DataFile;
			// The letter is made a string first, since adding two chars would give a number.
			std::string out = std::string(1, v.sig)+':';
			switch(v.sig)
			{
			case 'i': return out+Qor::format("%d", v.value.value<std::int64_t>());
			case 'f': return out+Qor::format("%g", v.value.value<double>());
			case 's': return out+'"'+Qor::c_escape(v.value.value<std::string>(), true)+'"';
			case 'b': return out+(v.value.value<bool>() ? "true" : "false");
			default: return out+v.value.value<Symbol>().name;
			}
		}

		static std::string text(const Qor::DataFile::ArgumentStore& store, unsigned i)
		{
			char sig = store.get_letter(i);
			std::string out = std::string(1, sig)+':';
			switch(sig)
			{
			case 'i': return out+Qor::format("%d", store.get<std::int64_t>(i));
			case 'f': return out+Qor::format("%g", store.get<double>(i));
			case 's': return out+'"'+Qor::c_escape(store.get<std::string>(i), true)+'"';
			case 'b': return out+(store.get<bool>(i) ? "true" : "false");
			// Symbols are read from the store as plain strings, whereas a Value holds a Symbol
			// object.
			default: return out+store.get<std::string>(i);
			}
		}
	};

	std::vector<std::string> keywords;
	bool nested;

public:
	std::string out;

	explicit Recorder(const std::vector<std::string>& kws, bool n = false):
		keywords(kws),
		nested(n)
	{
		for(const std::string& k: keywords)
			add(k, new Record);
	}

private:
	void record(const std::string& head)
	{
		// Has the same keywords, so nesting is followed to whatever depth the statements have.
		// load_sub belongs to the statement being executed, so record() has to be called from
		// within execute.
		Recorder sub(keywords, true);
		load_sub(sub);
		std::string st = head+(sub.out.empty() ? std::string() : " {"+sub.out+" }");
		// Nested statements bring their own leading blank and ';': a sub.out of " a;" turns the
		// head "kw" into "kw { a; }". Outer ones are joined by " | ".
		if(nested)
			out += ' '+st+';';
		else
			out += (out.empty() ? "" : " | ")+st;
	}
};

} // namespace QorTest

#endif
