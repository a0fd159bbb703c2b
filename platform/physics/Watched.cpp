/*
 * Defines the field codecs of the watched types, each wrapping the codec of its plain value. They
 * are function-local statics, built on first use, so the returned references stay valid between
 * calls.
 */
#include "platform/physics/Watched.h"

namespace fb {

template <>
const FieldCodec& CodecOf<Watched<float>>() {
    static const WatchedCodec<float> codec(CodecOf<float>());
    return codec;
}

template <>
const FieldCodec& CodecOf<Watched<bool>>() {
    static const WatchedCodec<bool> codec(CodecOf<bool>());
    return codec;
}

template <>
const FieldCodec& CodecOf<Watched<Vec2>>() {
    static const WatchedCodec<Vec2> codec(CodecOf<Vec2>());
    return codec;
}

template <>
const FieldCodec& CodecOf<Watched<std::vector<Vec2>>>() {
    static const WatchedCodec<std::vector<Vec2>> codec(CodecOf<std::vector<Vec2>>());
    return codec;
}

}  // namespace fb
