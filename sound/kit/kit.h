#pragma once
// The sound kit on the virtual PC: the Kit… calls the programs make. It finds a card
// through its ports, drives it with DMA and its interrupt line, keeps a timer service on
// IRQ 0, reads module files through the run time and plays them with the core's mixer
// and module player (mixer.h, module_player.h).
//
// All state belongs to the program run. Each opening (KitInitDetect / KitInitWithCard)
// registers the kit's closing as an exit procedure, so an early end gives the timer, the
// card's interrupt and its DMA channel back; every close may run any number of times and
// in any order.
//
// Drivers: a Sound Blaster (DSP 1.x/2.x) plays 8-bit mono blocks with single-cycle
// transfers, each started from the interrupt of the one before; a Pro plays 8-bit stereo
// with its mixer's stereo switch and auto-initialised DMA; a 16 plays 16-bit stereo with
// auto-initialised 16-bit DMA on its high channel. The DMA ring is the buffer size in
// bytes, in two halves: each card interrupt refills the half just played from the mixer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sound/kit/amf_module.h"
#include "sound/kit/mixer.h"
#include "sound/kit/module_player.h"

namespace kit {

// Card types as SoundCard::type holds them.
inline constexpr uint8_t kCardSoundBlaster = 1;
inline constexpr uint8_t kCardSoundBlasterPro = 2;
inline constexpr uint8_t kCardProAudioPlus = 4;
inline constexpr uint8_t kCardProAudio16 = 5;
inline constexpr uint8_t kCardSoundBlaster16 = 6;
inline constexpr uint8_t kCardAria = 8;
inline constexpr uint8_t kCardNone = 255;  // a device that is no kit card

struct SoundCard {
  uint8_t type = 0;
  uint8_t version_minor = 0;
  uint8_t version_major = 0;
  std::string name;  // up to 32 characters
  uint16_t port = 0;
  uint8_t irq = 0;
  uint8_t dma = 0;
  uint8_t high_dma = 0;  // the 16's 16-bit channel
};

// The ports the Sound Blaster probe tries, in order.
inline constexpr uint16_t kSoundBlasterPorts[] = {0x220, 0x210, 0x230, 0x240, 0x250, 0x260};

// --- detection ---------------------------------------------------------------------------
// Each probe fills `card` and answers true when its card answers. They read ports only a
// bounded number of times, so a silent port costs microseconds, never a hang.
bool ProbeAria(SoundCard& card);
bool ProbeProAudioSpectrum(SoundCard& card);
bool ProbeSoundBlaster16(SoundCard& card);
bool ProbeSoundBlasterPro(SoundCard& card);
bool ProbeSoundBlaster(SoundCard& card);
// The five probes in the order above until one succeeds.
bool DetectCard(SoundCard& card);

// --- opening and closing -----------------------------------------------------------------
// Detects the card and opens its driver at `rate_hz` (limited to what the card plays)
// with a DMA ring of `buffer_bytes`; also starts the timer service. 0 when a card was
// found and is ready (KitCard() filled), non-zero otherwise.
int KitInitDetect(uint32_t rate_hz, uint16_t buffer_bytes, uint16_t flags);
// The same with a card the caller filled in (no detection). A 16 given without its 16-bit
// channel (high_dma not 5 to 7) plays on the one its mixer or BLASTER's H names, else 5.
int KitInitWithCard(const SoundCard& card, uint32_t rate_hz, uint16_t buffer_bytes, uint16_t flags);
const SoundCard& KitCard();
// The mixing rate the driver really plays (0 while closed).
uint32_t KitMixRate();

// Opens `count` (1..32) mixer channels; table_kind 1 = the built-in volume table, or a
// table of the caller's.
bool KitOpenChannels(int count, int table_kind, const VolumeTable* table = nullptr);
// The card starts playing what the mixer mixes.
void KitStartVoices();
void KitSetSample(int channel, const KitSample& sample);
void KitPlaySample(int channel, uint16_t rate_hz, int volume);
uint8_t KitChannelStatus(int channel);

// --- modules -----------------------------------------------------------------------------
// Reads the AMF file `name` through the run time. Nothing, with KitModuleError() non-zero
// (-1 memory, -2 cannot open or read, -3 no AMF file), when it fails.
std::unique_ptr<Module> KitLoadModule(std::string_view name, bool skip_unused);
int KitModuleError();
// Plays `module` in the background from its first order (it must outlive the playing).
void KitPlayModule(Module& module, bool loop);
void KitStopModule();
const ModulePlayer& KitPlayer();
// The playing module's controls (ModulePlayer's), each made with interrupts held off:
// pause and go on, a jump to an order of the list, a channel off or on, the volume 0..64,
// the loop on or off.
void KitPauseModule(bool paused);
void KitLoopModule(bool loop);
void KitJumpToOrder(int order);
void KitMuteChannel(int channel, bool muted);
void KitSetModuleVolume(int volume);
// A channel's stereo position fixed at -64..64 over the song's own, or given back to the
// song with ModulePlayer::kSongPanning.
void KitSetChannelPanning(int channel, int pan);

void KitCloseModulePlayer();
void KitCloseMixer();
// Stops the timer service: IRQ 0's vector and the timer's rate are given back.
void KitCloseTimer();

// --- timer service -----------------------------------------------------------------------
// The rate the service runs IRQ 0 at while open; the BIOS clock handler is still called
// 18.2 times a second.
inline constexpr uint32_t kTimerRateHz = 100;
bool KitTimerOpen();
// Service ticks since the timer opened.
uint32_t KitTimerTicks();

}  // namespace kit
