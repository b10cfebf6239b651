#include "lm/lm_alg.h"

#include <cstdint>

#include "include/FlashAlg.h"
#include "include/ose.h"
#include "lm/HandOverSignal.h"

// The module's signal calls carry no source position of their own.
#define LM_SIGNAL_CALL "file_info_unavailable", 0

namespace {

const SIGSELECT kPointerSignalOnly[] = {1, HandOverSignal::kPointer};
const SIGSELECT kAnySignal[] = {0};

uint8_t* Body(union SIGNAL* sig)
{
    return reinterpret_cast<uint8_t*>(sig);
}

// Waits for the host's interface, hands it to the algorithm and answers
// with the algorithm's interface once the algorithm has it.
void HandOver(TWAlgorithm* algorithm)
{
    union SIGNAL* received = receive_dbg(kPointerSignalOnly, LM_SIGNAL_CALL);
    dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
    algorithm->ProgApiPtrSet(static_cast<ProgAPI*>(HandOverSignal::PointerLoad(Body(received))));

    union SIGNAL* answer = alloc_dbg(HandOverSignal::kPointerSize, HandOverSignal::kPointer, LM_SIGNAL_CALL);
    HandOverSignal::PointerStore(Body(answer), algorithm);
    send_dbg(&answer, sender_dbg(&received, LM_SIGNAL_CALL), LM_SIGNAL_CALL);
    dbgprintf("LmAlgInit():  Sent ptr to TWAlgorithm.\n");
    free_buf_dbg(&received, LM_SIGNAL_CALL);
}

// Serves one signal: 4 destroys the algorithm, if there is one, and is
// always answered; any other is only noted.
void Serve(TWAlgorithm*& algorithm)
{
    union SIGNAL* received = receive_dbg(kAnySignal, LM_SIGNAL_CALL);
    if (HandOverSignal::NumberGet(Body(received)) == HandOverSignal::kDestroy) {
        if (algorithm) {
            TWAlgorithm::AlgorithmDestruct(algorithm);
            algorithm = nullptr;
        }
        union SIGNAL* answer = alloc_dbg(HandOverSignal::kDestroySize, HandOverSignal::kDestroy, LM_SIGNAL_CALL);
        send_dbg(&answer, sender_dbg(&received, LM_SIGNAL_CALL), LM_SIGNAL_CALL);
    } else {
        dbgprintf("LmAlgInit(): Received unknown signal\n");
    }
    free_buf_dbg(&received, LM_SIGNAL_CALL);
}

} // namespace

void LmAlgInit()
{
    TWAlgorithm* algorithm = AlgoCreate();
    if (algorithm)
        HandOver(algorithm);
    else
        dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
    for (;;)
        Serve(algorithm);
}

void lm_alg_main()
{
    LmAlgInit();
    stop(current_process());
}
