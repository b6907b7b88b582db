#ifndef QOR_BENCH_SHARED_LOADER_H
#define QOR_BENCH_SHARED_LOADER_H

#include "datafile/object_loader.h"

namespace QorBench {

/**
The loader of the benchmarks' objects, with one action table for all loaders
of the class L, as the engine's loaders keep theirs.  L lists its statements in
a static add_actions(Qor::DataFile::Loader&): the table is filled while this
base is built, before L is.
*/
template<typename L, typename O>
class SharedLoader: public Qor::DataFile::ObjectLoader<O>
{
protected:
	explicit SharedLoader(O& o):
		Qor::DataFile::ObjectLoader<O>(o)
	{
		static Qor::DataFile::Loader::ActionMap shared;
		this->set_actions(shared);
	}

private:
	void init_actions() override { L::add_actions(*this); }
};

} // namespace QorBench

#endif
