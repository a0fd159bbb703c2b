#pragma once
// The stock answers to posted events and challenge events; the game reads only their error test.

#include "platform/backend/Answer.h"

namespace fb::backend {

class EventAnswer : public Answer {
public:
    using Answer::Answer;
};

class ChallengeEventAnswer : public Answer {
public:
    using Answer::Answer;
};

}  // namespace fb::backend
