#ifndef QOR_GL_SEQUENCE_DETAIL_STATE_PUSH_H
#define QOR_GL_SEQUENCE_DETAIL_STATE_PUSH_H

// The passes share the renderer's scoped push.
#include "gl/render/detail/state_push.h"

#endif
