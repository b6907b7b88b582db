#ifndef QOR_TESTS_GL_BATCH_INDICES_H
#define QOR_TESTS_GL_BATCH_INDICES_H

#include <cstddef>
#include <vector>
#include "gl/batch.h"

namespace QorTest {

/// A batch's indices in order, whatever their stored width.
inline std::vector<unsigned> indices(const Qor::GL::Batch& batch)
{
	std::vector<unsigned> result;
	for(std::size_t i=0; i<batch.size(); ++i)
		result.push_back(batch.get_index(i));
	return result;
}

} // namespace QorTest

#endif
