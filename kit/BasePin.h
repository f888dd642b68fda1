// The kit's base pin: IPin with connection and media-type negotiation, the media-type
// enumerator and the segment of the last NewSegment. A pin is owned by its filter: its
// AddRef/Release are the filter's (through the filter's owner); QueryInterface is the pin's.
#pragma once
#include <windows.h>
#include <strmif.h>
#include "kit/CritSec.h"
#include "kit/Unknown.h"
#include "kit/MediaType.h"

class CBaseFilter;

// For every interface face of a pin: IUnknown is the pin's identity, the count the filter's.
#define KIT_DECLARE_PIN_IUNKNOWN                                               \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { \
    return NonDelegatingQueryInterface(riid, ppv);                             \
  }                                                                            \
  ULONG STDMETHODCALLTYPE AddRef() override { return NonDelegatingAddRef(); }  \
  ULONG STDMETHODCALLTYPE Release() override { return NonDelegatingRelease(); }

class CBasePin : public CUnknown, public IPin {
public:
  // lock: the filter lock. name: the pin's name and identifier (QueryId, FindPin).
  CBasePin(CBaseFilter* filter, CCritSec* lock, const WCHAR* name, PIN_DIRECTION direction);
  ~CBasePin() override;

  KIT_DECLARE_PIN_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  // IPin. Connect tries a fully specified type directly; otherwise the receiving pin's
  // types, then this pin's own (GetMediaType), each filtered by a partial type.
  HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
  // Stores the segment (CurrentStart/Stop/Rate); input pins pass it on.
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                       double rate) override;

  // Hooks, called with the filter lock held (connection) or on state changes.
  // S_OK accepts a type; anything else refuses it.
  virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;
  // Preferred types for the enumerator: S_OK with *mt filled, VFW_S_NO_MORE_ITEMS past
  // the end, E_INVALIDARG for a negative position.
  virtual HRESULT GetMediaType(int position, CMediaType* mt);
  // Stores the connection type; overrides call it first.
  virtual HRESULT SetMediaType(const CMediaType* mt);
  // Checks the peer before a connection (the base checks the direction).
  virtual HRESULT CheckConnect(IPin* peer);
  // Undoes CheckConnect/CompleteConnect; called when a connection fails or is broken.
  virtual HRESULT BreakConnect();
  // After the type is agreed: e.g. allocator negotiation on an output pin.
  virtual HRESULT CompleteConnect(IPin* peer);
  // State changes of the filter (connected pins only): stopped→paused, paused→stopped,
  // →running with the start time.
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }
  virtual HRESULT Run(REFERENCE_TIME start) {
    (void)start;
    return S_OK;
  }
  // Changes when the answers of GetMediaType change (enumerators then go out of sync).
  virtual LONG MediaTypeVersion() { return m_typeVersion; }

  BOOL IsConnected() const { return m_connected != nullptr; }
  IPin* GetConnected() const { return m_connected; }  // no reference added
  const CMediaType& CurrentMediaType() const { return m_mt; }
  PIN_DIRECTION Direction() const { return m_direction; }
  const WCHAR* Name() const { return m_name; }
  CBaseFilter* Filter() const { return m_filter; }
  REFERENCE_TIME CurrentStart() const { return m_segmentStart; }
  REFERENCE_TIME CurrentStop() const { return m_segmentStop; }
  double CurrentRate() const { return m_segmentRate; }
  void IncrementTypeVersion() { InterlockedIncrement(&m_typeVersion); }

protected:
  // What Connect and ReceiveConnection check first, under the filter lock: no connection
  // yet, the filter stopped, and CheckConnect (a failure is undone with BreakConnect).
  HRESULT BeginConnection(IPin* peer);
  HRESULT AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE& mt);
  HRESULT TryTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types);
  void ClearConnection();

  CBaseFilter* m_filter;
  CCritSec* m_lock;
  IPin* m_connected = nullptr;  // one reference held while connected
  CMediaType m_mt;
  PIN_DIRECTION m_direction;
  REFERENCE_TIME m_segmentStart = 0;
  REFERENCE_TIME m_segmentStop = 0x7FFFFFFFFFFFFFFFLL;
  double m_segmentRate = 1.0;

private:
  WCHAR m_name[MAX_PIN_NAME] = {};
  volatile LONG m_typeVersion = 1;
};
