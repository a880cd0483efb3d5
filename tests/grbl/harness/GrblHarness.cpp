// SPDX-License-Identifier: GPL-2.0-or-later
// grbl as it runs on an ATmega328P at 16 MHz, in simavr: its UART on a
// pseudo-terminal that a program opens as its serial device, and every edge
// of the step, direction, steppers-disable, spindle-enable, spindle-direction
// (the L297's HALF/FULL) and coolant pins, and the end of every line the
// firmware is given, written to a trace with its cycle
// count, so that a test counts the steps the firmware really made and times
// them to the cycle. The spindle's PWM output, which simavr does not show on
// its pin, is traced as "done" from its timer's registers, to the
// millisecond. With --sensor, a reference sensor on the probe input (A5):
// high while the motor stands within STEPS steps of its start on a turn of
// TURN half steps, as the program's simulated board has it.
//
//   grbl_harness --firmware=main.elf --link=PATH [--trace=FILE] [--seconds=S]
//                [--sensor=TURN,STEPS] [--slip=STEPS@EDGE] [--trigger=S,S,...] [--stay]
//
// With --trigger, the cycle-start input (A2, pulled up) is pulled low for
// 100 ms at each of those seconds of firmware time: the mill's index signal.
//
// PATH becomes a symbolic link to the pseudo-terminal; the harness runs until
// the terminal's other side has been opened and closed again (with --stay,
// on for the next opening), or S seconds of firmware time have passed.
#include <fcntl.h>
#include <poll.h>
#include <simavr/avr_ioport.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_irq.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kFrequency = 16'000'000;
// Cycles run between two looks at the terminal: 1 ms of firmware time.
constexpr avr_cycle_count_t kSliceCycles = kFrequency / 1000;
// The timer-1 compare register grbl's step interrupt runs on (OCR1AH, OCR1AL).
constexpr avr_io_addr_t kOcr1aHigh = 0x89, kOcr1aLow = 0x88;
// Timer 2, the spindle's PWM: its control register A and compare register A.
constexpr avr_io_addr_t kTccr2a = 0xB0, kOcr2a = 0xB3;

struct Harness {
  avr_t* avr = nullptr;
  int master = -1;
  std::FILE* trace = nullptr;
  std::deque<std::uint8_t> toFirmware;
  bool readyForByte = true;  // the UART's input FIFO has room (XON)
  bool opened = false;       // the other side has opened the terminal once
  bool stay = false;         // --stay: run on when it closes (a program that opens it again)
  // The motor's place in half steps, from the step, direction and HALF pins.
  long halfSteps = 0;
  bool clockwise = false, half = false;
  long sensorTurn = 0, sensorSteps = 0;
  // --slip=STEPS@EDGE: from the EDGE-th step on, STEPS steps the motor
  // does not make (a stall): the sensor's table does not follow them.
  long slipSteps = 0, slipFrom = 0, stepEdges = 0;
  avr_irq_t* probe = nullptr;
  bool sensorHigh = false;
  bool triggerDriven = false, triggerLow = false;
};

void traced(Harness& h, const char* pin, std::uint32_t value);

// The inputs of port C driven from outside (the probe, cycle start): also
// the levels simavr gives them when the firmware writes the port (its
// pull-ups would win otherwise, at every write of the coolant pin beside
// them). One setting holds every driven pin of the port.
void setExternal(Harness& h) {
  avr_ioport_external_t external{};
  external.name = 'C';
  external.mask = static_cast<std::uint8_t>((h.probe ? 1u << 5 : 0) | (h.triggerDriven ? 1u << 2 : 0)) & 0xFFu;
  external.value = static_cast<std::uint8_t>((h.sensorHigh ? 1u << 5 : 0) | (h.triggerLow ? 0 : 1u << 2)) & 0xFFu;
  avr_ioctl(h.avr, AVR_IOCTL_IOPORT_SET_EXTERNAL('C'), &external);
}

void setProbe(Harness& h, bool high) {
  h.sensorHigh = high;
  setExternal(h);
  avr_raise_irq(h.probe, high ? 1 : 0);
  traced(h, "sensor", high ? 1 : 0);
}

// The probe input follows the motor.
void updateSensor(Harness& h) {
  if (!h.probe || h.sensorTurn <= 0) return;
  long d = ((h.halfSteps % h.sensorTurn) + h.sensorTurn) % h.sensorTurn;
  if (d > h.sensorTurn / 2) d -= h.sensorTurn;
  const bool high = std::labs(d) <= h.sensorSteps * (h.half ? 1 : 2);
  if (high == h.sensorHigh) return;
  setProbe(h, high);
}

void traced(Harness& h, const char* pin, std::uint32_t value) {
  if (h.trace) std::fprintf(h.trace, "%llu %s %u\n", static_cast<unsigned long long>(h.avr->cycle), pin, value);
}

void onUartOutput(avr_irq_t*, std::uint32_t value, void* param) {
  auto& h = *static_cast<Harness*>(param);
  const auto byte = static_cast<std::uint8_t>(value);
  // A full terminal buffer or no reader: the byte is dropped, as a USB
  // serial adapter with nobody listening drops it.
  if (write(h.master, &byte, 1) < 0 && errno != EAGAIN && errno != EIO) std::perror("grbl_harness: terminal");
}
void onXon(avr_irq_t*, std::uint32_t, void* param) { static_cast<Harness*>(param)->readyForByte = true; }
void onXoff(avr_irq_t*, std::uint32_t, void* param) { static_cast<Harness*>(param)->readyForByte = false; }
void onStep(avr_irq_t*, std::uint32_t value, void* param) {
  auto& h = *static_cast<Harness*>(param);
  traced(h, "step", value);
  if (!value) return;
  if (++h.stepEdges >= h.slipFrom && h.slipSteps > 0) {
    --h.slipSteps;
    return;
  }
  h.halfSteps += (h.clockwise ? -1 : 1) * (h.half ? 1 : 2);
  updateSensor(h);
}
void onDirection(avr_irq_t*, std::uint32_t value, void* param) {
  auto& h = *static_cast<Harness*>(param);
  h.clockwise = value != 0;
  traced(h, "dir", value);
}
void onHalf(avr_irq_t*, std::uint32_t value, void* param) {
  auto& h = *static_cast<Harness*>(param);
  h.half = value != 0;
  traced(h, "half", value);
}
void onDisable(avr_irq_t*, std::uint32_t value, void* param) {
  traced(*static_cast<Harness*>(param), "disable", value);
}
void onSpindle(avr_irq_t*, std::uint32_t value, void* param) {
  traced(*static_cast<Harness*>(param), "spindle", value);
}
void onCoolant(avr_irq_t*, std::uint32_t value, void* param) {
  traced(*static_cast<Harness*>(param), "coolant", value);
}

// grbl starts timer 1 in CTC mode with OCR1A still 0, for which simavr arms
// no cycle timer, so the step interrupt would never come; on the chip it
// comes at once. One write of OCR1A through its I/O handler, as the CPU's
// write would be, gives the timer a period; grbl's interrupt sets OCR1A
// itself for every segment from then on.
// (The high byte has no handler of its own: the low byte's write reads it
// from the data memory, as the chip's 16-bit write through TEMP does.)
void startTimerOne(avr_t* avr) {
  for (avr_io_addr_t addr : {kOcr1aHigh, kOcr1aLow}) {
    const std::uint8_t value = addr == kOcr1aHigh ? 0x01 : 0x00;  // 256 cycles
    auto& io = avr->io[AVR_DATA_TO_IO(addr)].w;
    if (io.c)
      io.c(avr, addr, value, io.param);
    else
      avr->data[addr] = value;
  }
}

bool openTerminal(Harness& h, const std::string& link) {
  h.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (h.master < 0 || grantpt(h.master) != 0 || unlockpt(h.master) != 0) return false;
  const char* name = ptsname(h.master);
  if (!name) return false;
  // Raw bytes both ways until the program sets its own modes.
  termios modes{};
  const int slave = open(name, O_RDWR | O_NOCTTY);
  if (slave >= 0) {
    if (tcgetattr(slave, &modes) == 0) {
      cfmakeraw(&modes);
      tcsetattr(slave, TCSANOW, &modes);
    }
    close(slave);
  }
  unlink(link.c_str());
  return symlink(name, link.c_str()) == 0;
}

// Bytes from the program, and whether its side of the terminal is open.
bool pumpTerminal(Harness& h, avr_irq_t* input) {
  pollfd p{h.master, POLLIN, 0};
  if (poll(&p, 1, 0) > 0) {
    if (p.revents & POLLIN) {
      std::uint8_t buffer[256];
      const ssize_t n = read(h.master, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) h.toFirmware.push_back(buffer[i]);
      h.opened = true;
    }
    if ((p.revents & POLLHUP) && h.opened && h.toFirmware.empty() && !h.stay) return false;
  }
  while (!h.toFirmware.empty() && h.readyForByte) {
    // The end of each line the firmware is given: a block's latency to its
    // first step is timed from here.
    if (h.toFirmware.front() == '\n') traced(h, "line", 1);
    avr_raise_irq(input, h.toFirmware.front());
    h.toFirmware.pop_front();
  }
  return true;
}

std::string option(int argc, char** argv, const std::string& name) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], name.c_str(), name.size()) == 0) return argv[i] + name.size();
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string firmwarePath = option(argc, argv, "--firmware="), link = option(argc, argv, "--link=");
  const std::string tracePath = option(argc, argv, "--trace="), seconds = option(argc, argv, "--seconds=");
  if (firmwarePath.empty() || link.empty()) {
    std::fprintf(stderr,
                 "usage: grbl_harness --firmware=main.elf --link=PATH [--trace=FILE] [--seconds=S] "
                 "[--sensor=TURN,STEPS] [--slip=STEPS@EDGE] [--trigger=S,S,...] [--stay]\n");
    return 2;
  }
  elf_firmware_t firmware{};
  if (elf_read_firmware(firmwarePath.c_str(), &firmware) != 0) {
    std::fprintf(stderr, "grbl_harness: cannot read the firmware %s\n", firmwarePath.c_str());
    return 2;
  }
  Harness h;
  h.avr = avr_make_mcu_by_name("atmega328p");
  if (!h.avr || avr_init(h.avr) != 0) {
    std::fprintf(stderr, "grbl_harness: simavr has no atmega328p\n");
    return 2;
  }
  firmware.frequency = kFrequency;
  avr_load_firmware(h.avr, &firmware);
  h.avr->frequency = kFrequency;
  avr_t* avr = h.avr;

  // The UART to the terminal, not simavr's own console.
  std::uint32_t flags = 0;
  avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
  flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_STDIO);
  avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
  avr_irq_t* input = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), onUartOutput, &h);
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON), onXon, &h);
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF), onXoff, &h);
  // grbl 1.1h on the 328P: X step PD2, X direction PD5, steppers disable PB0.
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('D'), IOPORT_IRQ_PIN2), onStep, &h);
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('D'), IOPORT_IRQ_PIN5), onDirection, &h);
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), IOPORT_IRQ_PIN0), onDisable, &h);
  // Spindle enable PB3 (D11, with grbl's variable spindle) and coolant flood
  // PC3 (A3): the clamp and done outputs.
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), IOPORT_IRQ_PIN3), onSpindle, &h);
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('C'), IOPORT_IRQ_PIN3), onCoolant, &h);
  // Spindle direction PB5 (D13): the L297's HALF/FULL.
  avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), IOPORT_IRQ_PIN5), onHalf, &h);
  if (const std::string sensor = option(argc, argv, "--sensor="); !sensor.empty()) {
    char* end = nullptr;
    h.sensorTurn = std::strtol(sensor.c_str(), &end, 10);
    h.sensorSteps = *end == ',' ? std::strtol(end + 1, nullptr, 10) : 1;
    h.probe = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('C'), IOPORT_IRQ_PIN5);
    // The motor starts on the sensor's middle: the pin high from the start.
    setProbe(h, true);
  }
  for (int i = 1; i < argc; ++i) h.stay = h.stay || std::strcmp(argv[i], "--stay") == 0;
  if (const std::string slip = option(argc, argv, "--slip="); !slip.empty()) {
    char* end = nullptr;
    h.slipSteps = std::strtol(slip.c_str(), &end, 10);
    h.slipFrom = *end == '@' ? std::strtol(end + 1, nullptr, 10) : 1;
  }

  if (!tracePath.empty() && !(h.trace = std::fopen(tracePath.c_str(), "w"))) {
    std::fprintf(stderr, "grbl_harness: cannot write the trace %s: %s\n", tracePath.c_str(), std::strerror(errno));
    return 2;
  }
  if (!openTerminal(h, link)) {
    std::fprintf(stderr, "grbl_harness: no pseudo-terminal at %s: %s\n", link.c_str(), std::strerror(errno));
    return 2;
  }
  const double limit = seconds.empty() ? 0 : std::atof(seconds.c_str());
  std::vector<double> pulses;
  for (std::string list = option(argc, argv, "--trigger="); !list.empty();) {
    pulses.push_back(std::atof(list.c_str()));
    const std::size_t comma = list.find(',');
    list = comma == std::string::npos ? "" : list.substr(comma + 1);
  }
  avr_irq_t* cycleStart = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('C'), IOPORT_IRQ_PIN2);
  bool timerStarted = false;
  bool doneShown = false;
  for (avr_cycle_count_t next = kSliceCycles;; next += kSliceCycles) {
    while (avr->cycle < next) {
      const int state = avr_run(avr);
      if (state == cpu_Done || state == cpu_Crashed) {
        std::fprintf(stderr, "grbl_harness: the firmware stopped (state %d)\n", state);
        return 1;
      }
    }
    // Once grbl's start-up has set the timer up (some 25 ms in): at 100 ms.
    if (!timerStarted && avr->cycle > kFrequency / 10) {
      startTimerOne(avr);
      timerStarted = true;
    }
    // The spindle's PWM at its full rate (TCCR2A's COM2A1 set, OCR2A 255):
    // the pin high, the done output.
    const bool done = (avr->data[kTccr2a] & 0x80) && avr->data[kOcr2a] == 0xFF;
    if (done != doneShown) traced(h, "done", done ? 1 : 0);
    doneShown = done;
    // The index signal: low during any of its pulses, the pull-up's high otherwise.
    const double now = static_cast<double>(avr->cycle) / kFrequency;
    const bool low =
        std::any_of(pulses.begin(), pulses.end(), [now](double at) { return now >= at && now < at + 0.1; });
    if (!pulses.empty() && (low != h.triggerLow || !h.triggerDriven)) {
      h.triggerDriven = true;
      h.triggerLow = low;
      setExternal(h);
      avr_raise_irq(cycleStart, low ? 0 : 1);
      traced(h, "trigger", low ? 0 : 1);
    }
    if (!pumpTerminal(h, input)) break;
    if (h.trace) std::fflush(h.trace);
    if (limit > 0 && static_cast<double>(avr->cycle) / kFrequency > limit) break;
  }
  if (h.trace) std::fclose(h.trace);
  unlink(link.c_str());
  return 0;
}
